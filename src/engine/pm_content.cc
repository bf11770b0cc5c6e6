// Content of the chosen PM node: images, texts, fonts, switch, URL and
// statistics text.
#include <algorithm>
#include <cstring>
#include <limits>

#include "base/utf.h"
#include "container/node.h"
#include "engine/rules/check_needs.h"
#include "engine/pm_engine.h"
#include "engine/url_parameters.h"

namespace zvxpp {
namespace {

// Window elements by content kind (bits 0-7 of type): images, then texts
// and fonts.
enum ImageKind : uint32_t { kExtraImages = 0, kBackground = 1, kButton = 2, kCloseButton = 3, kIcon = 4 };
// Kinds 0 to 4 select a text block through TextBlockOf; kind 5 reads the custom text lists of the
// chosen node.
enum TextKind : uint32_t { kExtra = 0, kTitle = 1, kCaption = 2, kBuy = 3, kCloseCaption = 4, kCustomText = 5 };

// A request type packs the kind in byte 0, a sub index in byte 1 and an item index in byte 2; e.g.
// 0x00010205 is kind 5, sub 2, item 1.
uint32_t KindOf(int32_t type) { return static_cast<uint32_t>(type) & 0xFF; }
uint32_t SubIndexOf(int32_t type) { return (static_cast<uint32_t>(type) >> 8) & 0xFF; }
uint32_t ItemIndexOf(int32_t type) { return (static_cast<uint32_t>(type) >> 16) & 0xFF; }
// Lookup keys are single bytes, so 511 becomes 255.
uint32_t LowByte(int32_t value) { return static_cast<uint32_t>(value) & 0xFF; }

// A position word of 0xFFFF holds no value and is delivered as 0.
constexpr uint16_t kUnset16 = 0xFFFF;
// Placement markers in the left position of a text.
constexpr uint16_t kPlaceMarker1 = 65534;
// A left word equal to a marker sets position 1 or 2 and is delivered as left unchanged.
constexpr uint16_t kPlaceMarker2 = 65533;
// Image variants of a button or close button: bytes 0, 2 and 4 of its entry.
constexpr uint32_t kImageVariants = 3;

// The text block a text or font request of kind 0 to 4 reads; nullptr for
// other kinds.
const TextBlock* TextBlockOf(const PmWindow& window, uint32_t kind) {
  switch (kind) {
    case kExtra: return &window.extra_content_;
    case kTitle: return &window.title_text_;
    case kCaption: return &window.button_text_;
    case kBuy: return &window.purchase_text_;
    case kCloseCaption: return &window.close_text_;
    default: return nullptr;
  }
}

// Left, top and placement code from a position entry.
void ReadTextPos(const Block* entry, PmTextInfo& info) {
  // A missing entry leaves left, top and position as the caller set them.
  if (entry == nullptr) return;
  const uint16_t left = entry->GetWord(0);
  if (left == kPlaceMarker1) {
    info.position = 1;
    info.left = kPlaceMarker1;
  } else if (left == kPlaceMarker2) {
    info.position = 2;
    info.left = kPlaceMarker2;
  } else {
    // Without a marker the position field keeps its earlier value.
    info.left = left == kUnset16 ? 0 : left;
  }
  const uint16_t top = entry->GetWord(2);
  info.top = top == kUnset16 ? 0 : top;
}

}  // namespace

// Type 1 gives "icon", any other type gives "tip".
std::u16string_view GetPromKindWord(int32_t type) { return type == 1 ? u"icon" : u"tip"; }

const Block* PmEngine::Lookup(const KeyedBlockList& list, int32_t flag4) const {
  // The lookup keys are the low bytes of the host's language, licence and user kind, plus flag4.
  return ConfigPart::GetDataBase(list, LowByte(language), LowByte(licence), LowByte(user_kind), LowByte(flag4));
}

const IndexedBlockList* PmEngine::GetIconList(uint32_t flag1, uint32_t flag2, uint32_t flag3,
                                                  uint32_t flag4) const {
  // The group is found by all four flags; a missing group gives null.
  const auto* group = FindFourPart(chosen_node_->DataWindow().icons_.icon_list_, flag1, flag2, flag3, flag4);
  return group == nullptr ? nullptr : &group->value;
}

const std::vector<std::unique_ptr<TextBlock>>* PmEngine::GetCustomTextList(uint32_t flag1, uint32_t flag2,
                                                                              uint32_t flag3,
                                                                              uint32_t flag4) const {
  const auto* group = FindFourPart(chosen_node_->DataWindow().custom_texts_, flag1, flag2, flag3, flag4);
  return group == nullptr ? nullptr : &group->value;
}

bool PmEngine::HandImage(uint16_t index, PmImageInfo& info) const {
  // The image index comes from a 16-bit word of an entry.
  const Image* image = config_->DataImgs().GetImage(index);
  if (image == nullptr) return false;
  // The length travels as a signed 32-bit number: a stated size that would
  // be negative there is no image; any other is cut to the bytes held.
  constexpr auto kMaxLength = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  // A stated size above INT32_MAX leaves info untouched and answers false.
  if (image->ldata > kMaxLength) return false;
  const std::span<const uint8_t> bytes = image->GetImageBytes();
  info.data = bytes.data();
  // The length delivered is the size of the bytes held, not ldata.
  info.length = static_cast<int32_t>(bytes.size());
  return true;
}

bool PmEngine::GetImage(PmImageInfo& info, int32_t flag4, int32_t type) const {
  // Without a chosen node or configuration no image kind is answered.
  if (chosen_node_ == nullptr || !config_) return false;
  const PmWindow& window = chosen_node_->DataWindow();
  const uint32_t sub = SubIndexOf(type);
  switch (KindOf(type)) {
    case kExtraImages: {
      const Block* entry = Lookup(window.extra_content_.position_list_, flag4);
      // Sub 0, 1 and 2 read the index word at byte 0, 2 and 4; sub 3 or higher answers false.
      return entry != nullptr && sub < kImageVariants && HandImage(entry->GetWord(2 * sub), info);
    }
    case kBackground: {
      const Block* entry = Lookup(window.background_image_list_, flag4);
      return entry != nullptr && HandImage(entry->GetWord(0), info);
    }
    case kButton:
    case kCloseButton: {
      const bool button = KindOf(type) == kButton;
      bool answer = false;
      const Block* images = Lookup(button ? window.button_image_list_ : window.close_image_list_, flag4);
      if (images != nullptr && sub < kImageVariants) answer = HandImage(images->GetWord(2 * sub), info);
      // The answer is true when either the image or the position was found; variants 1 and 2
      // deliver only an image.
      if (sub == 0) {  // only variant 0 also delivers the element's position
        // The button's position comes from the caption's position list, the close button's from
        // its own list.
        const Block* pos = Lookup(button ? window.button_text_.position_list_ : window.close_position_list_, flag4);
        if (pos != nullptr) {
          info.left = pos->GetWord(0);
          info.top = pos->GetWord(2);
          answer = true;
        }
      }
      return answer;
    }
    case kIcon: {
      const IndexedBlockList* items = GetIconList(LowByte(language), LowByte(licence), LowByte(user_kind), LowByte(flag4));
      if (items == nullptr || sub >= items->size()) return false;
      const Block& item = *(*items)[sub];
      // The item's position and width are delivered whatever HandImage found, so any listed item
      // answers true.
      HandImage(item.GetWord(0), info);
      info.left = item.GetWord(2);
      info.top = item.GetWord(4);
      const uint16_t width = item.GetWord(6);
      info.width = width == kUnset16 ? 0 : width;
      return true;
    }
    default:
      return false;
  }
}

bool PmEngine::CopyTextToBuffer(const Block* entry, PmTextInfo& info) {
  // A missing or empty entry counts as success and leaves info untouched; the caller decides
  // whether anything was found.
  if (entry == nullptr || entry->len() == 0) return true;
  // A text entry holds at most 65,535 bytes, so the request cannot overflow.
  if (!GetBuffer(static_cast<int32_t>(entry->len()) + 2)) return false;
  std::fill(buffer_.begin(), buffer_.end(), uint8_t{0});
  std::memcpy(buffer_.data(), entry->data.data(), entry->len());
  info.text = buffer_.data();
  info.length = static_cast<int32_t>(entry->len());
  return true;
}

bool PmEngine::TextWithPosition(const TextBlock& block, bool caption, int32_t flag4, PmTextInfo& info,
                                    bool& found) {
  // Text and position are looked up separately; finding either one counts as found.
  const Block* text = Lookup(block.text_list_, flag4);
  if (!CopyTextToBuffer(text, info)) return false;
  const Block* pos = Lookup(block.position_list_, flag4);
  if (caption) {
    // The caption's position entry carries its signed offset only; the
    // button's own position is delivered with its image.
    if (pos != nullptr) {
      // Sign byte 0 gives a positive offset and 1 a negative one; any other value leaves offset
      // alone. E.g. word 12 with sign 1 gives -12.
      const uint8_t sign = pos->GetByte(6);
      if (sign == 0) info.offset = pos->GetWord(4);
      if (sign == 1) info.offset = -static_cast<int32_t>(pos->GetWord(4));
    }
  } else {
    ReadTextPos(pos, info);
  }
  found = text != nullptr || pos != nullptr;
  return true;
}

bool PmEngine::CustomText(int32_t flag4, uint32_t sub, PmTextInfo& info, bool& found) {
  const auto* items = GetCustomTextList(LowByte(language), LowByte(licence), LowByte(user_kind), LowByte(flag4));
  // A missing list or an out-of-range sub index is success with found still false, so GetText
  // answers false.
  if (items == nullptr || sub >= items->size()) return true;
  const TextBlock& block = *(*items)[sub];
  // The entries are read with the single argument 0 (and 1 below), not with the host's language,
  // licence, user kind and flag4.
  if (!CopyTextToBuffer(ConfigPart::GetDataBase(block.text_list_, 0), info)) return false;
  const Block* first = ConfigPart::GetDataBase(block.position_list_, 0);
  ReadTextPos(first, info);
  // A maximum width is taken only when byte 6 is 0 and word 4 is above zero.
  if (first != nullptr && first->GetByte(6) == 0 && first->GetWord(4) > 0) info.max_width = first->GetWord(4);
  // Custom texts are placed by their second position entry only.
  info.position = 0;
  if (const Block* second = ConfigPart::GetDataBase(block.position_list_, 1)) {
    if (second->GetByte(5) == 1) info.align = 1;
    if (second->GetByte(4) == 1) info.position = 1;
  }
  found = true;
  return true;
}

bool PmEngine::GetText(PmTextInfo& info, int32_t flag4, int32_t type) {
  if (chosen_node_ == nullptr) return false;
  const uint32_t kind = KindOf(type);
  bool found = false;
  if (kind == kExtra) {
    const Block* text = Lookup(chosen_node_->DataWindow().extra_content_.text_list_, flag4);
    // Extra content has no position: the answer is true only when a text entry exists and the copy
    // succeeded.
    return CopyTextToBuffer(text, info) && text != nullptr;
  }
  if (kind == kCustomText) return CustomText(flag4, SubIndexOf(type), info, found) && found;
  const TextBlock* block = TextBlockOf(chosen_node_->DataWindow(), kind);
  if (block == nullptr) return false;
  // Only the caption reads a signed offset; other kinds read left, top and placement.
  return TextWithPosition(*block, kind == kCaption, flag4, info, found) && found;
}

bool PmEngine::SetFontResult(const TextInfo& text, PmFontInfo& info) {
  // A colour of 0xFFFFFFFF is unset and leaves the caller's value.
  constexpr uint32_t kUnsetColour = 0xFFFFFFFF;
  if (text.normal_color != kUnsetColour) info.normal_color = SwapRB(text.normal_color);
  if (text.hover_color != kUnsetColour) info.hover_color = SwapRB(text.hover_color);
  if (text.down_color != kUnsetColour) info.down_color = SwapRB(text.down_color);
  // A size of 255 is unset; any other is stored negated, e.g. 12 becomes -12.
  if (text.font_size != 255) info.font_size = -static_cast<int32_t>(text.font_size);
  // Bold is only ever set, never cleared, while underline is always copied.
  if (text.bold) info.bold = 1;
  info.underline = text.underline;
  if (text.font_name.empty()) return true;
  const size_t bytes = text.font_name.size() * sizeof(char16_t);
  // Anything above the limit is refused by GetBuffer; cap before narrowing.
  const size_t request = std::min(bytes + 2, static_cast<size_t>(kMaxBufferRequest) + 1);
  if (!GetBuffer(static_cast<int32_t>(request))) return false;
  std::fill(buffer_.begin(), buffer_.end(), uint8_t{0});
  std::memcpy(buffer_.data(), text.font_name.data(), bytes);
  // The font name points into buffer_, which texts share, so a later text or font request
  // overwrites it.
  info.font_name = reinterpret_cast<const char16_t*>(buffer_.data());
  return true;
}

bool PmEngine::GetFont(PmFontInfo& info, int32_t flag4, int32_t type) {
  TextInfo text;
  // text is initialised before the chosen-node check, so every path reads defined values.
  TextBlock::InitTextInfo(text);
  if (chosen_node_ == nullptr) return false;
  const uint32_t kind = KindOf(type);
  if (kind == kCustomText) {
    const auto* items = GetCustomTextList(LowByte(language), LowByte(licence), LowByte(user_kind), LowByte(flag4));
    const uint32_t sub = SubIndexOf(type);
    if (items == nullptr || sub >= items->size()) return false;
    // Byte 2 of the type picks the entry inside the custom text.
    if (!(*items)[sub]->GetTextInfoFromIndex(text, ItemIndexOf(type))) return false;
    return SetFontResult(text, info);
  }
  const TextBlock* block = TextBlockOf(chosen_node_->DataWindow(), kind);
  if (block == nullptr) return false;
  // Other kinds look the font up with the host's three keys and flag4; a kind above 5 has no block
  // and answers false.
  if (!block->GetTextInfo(text, LowByte(language), LowByte(licence), LowByte(user_kind), LowByte(flag4))) {
    return false;
  }
  return SetFontResult(text, info);
}

int32_t PmEngine::GetPromSwitch(int32_t type) const {
  if (chosen_node_ == nullptr) return 0;
  // Type 1 reads byte 2 of the switch entry, type 3 byte 1, any other byte 0.
  const uint32_t p = type == 1 ? 2 : type == 3 ? 1 : 0;
  const IndexedBlockList& nums = chosen_node_->DataNums();
  if (nums.size() <= PmNode::kSwitchNums) return 0;
  const Block& entry = *nums[PmNode::kSwitchNums];
  if (entry.len() < 3) return 0;
  const uint8_t v = entry.GetByte(p);
  const uint8_t highest = p == 0 ? 2 : 1;
  // Byte 0 allows values up to 2 and bytes 1 and 2 up to 1; a larger value reads as 0, e.g. 3 in
  // byte 0 gives 0.
  return v <= highest ? v : 0;
}

std::u16string PmEngine::GetUrl(int32_t type) const {
  if (chosen_node_ == nullptr) return {};
  // The URL is looked up with three keys only, without flag4.
  const Block* entry = ConfigPart::GetDataBase(chosen_node_->DataUrl().UrlList(), LowByte(language),
                                                    LowByte(licence), LowByte(user_kind));
  std::u16string url = entry == nullptr ? std::u16string() : entry->GetString();
  const std::u16string word = GetUrlType(*this, &chosen_node_->DataUrl());
  // The host parameters are filled in even when no URL entry was found, starting from an empty
  // string.
  url = HostUrl(url, *this, word, GetPromKindWord(type));
  WriteLog(u"TPMPromParse.GetUrl url = [" + url + u"]");
  return url;
}

std::u16string PmEngine::GetStat(int32_t type) const {
  if (chosen_node_ == nullptr) return {};
  const Block* entry = ConfigPart::GetDataBase(chosen_node_->DataStat().StatList(), LowByte(language),
                                                    LowByte(licence), LowByte(user_kind));
  std::u16string text = entry == nullptr ? std::u16string() : entry->GetString();
  // Stars are replaced with the kind word only in a non-empty text.
  if (!text.empty()) text = ReplaceStars(text, GetPromKindWord(type));
  WriteLog(u"submit_app = [" + text + u"]");
  return text;
}

}  // namespace zvxpp
