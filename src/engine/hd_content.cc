// Content of the HD slots: images, layout numbers, fonts, texts, URL and
// statistics text of each slot's chosen node.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "base/utf.h"
#include "engine/rules/check_needs.h"
#include "engine/hd_engine.h"
#include "engine/url_parameters.h"

namespace zvxpp {

namespace {

constexpr uint16_t kUnsetWord = 0xFFFF;

// The host's selectors, each reduced to its low byte.
struct Selectors {
  uint32_t lang, license, usr, flag4;
};

// Each selector keeps only its low byte, so a language index of 257 is looked up as 1.
Selectors SelectorsOf(const HostSettings& host, uint32_t flag4) {
  return {static_cast<uint32_t>(host.language) & 0xFF, static_cast<uint32_t>(host.licence) & 0xFF,
          static_cast<uint32_t>(host.user_kind) & 0xFF, flag4 & 0xFF};
}

// Uses the entry GetDataBase picks for all four selectors; callers treat null as nothing
// configured.
const Block* LookUp(const KeyedBlockList& list, const Selectors& s) {
  return ConfigPart::GetDataBase(list, s.lang, s.license, s.usr, s.flag4);
}

// A 16-bit field of `entry` into `field`, unless it is unset (65,535, which
// also covers bytes past the entry's end).
void TakeWord(const Block& entry, uint32_t at, int32_t& field) {
  const uint16_t value = entry.GetWord(at);
  if (value != kUnsetWord) field = value;
}

// The image at `index` of the store into (len, img). The length never
// exceeds the bytes the image holds; an image that claims 2 GiB or more is
// no image.
void TakeImage(const ImageStore& store, uint16_t index, int32_t& len, const uint8_t*& img) {
  const Image* image = store.GetImage(index);
  // A missing image, or an ldata too large for int32_t, leaves len and img as the caller had them.
  if (image == nullptr || image->ldata > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return;
  const std::span<const uint8_t> bytes = image->GetImageBytes();
  // The length comes from the bytes actually returned, not from ldata.
  len = static_cast<int32_t>(bytes.size());
  img = bytes.data();
}

// The normal, hover and pressed images named by bytes 0-1, 2-3 and 4-5.
void ReadImageSet(const ImageStore& store, const Block& entry, HdImageInfo& info) {
  TakeImage(store, entry.GetWord(0), info.len_normal, info.img_normal);
  // Each word indexes the image store on its own, so a missing image empties only its own pair.
  TakeImage(store, entry.GetWord(2), info.len_hover, info.img_hover);
  TakeImage(store, entry.GetWord(4), info.len_press, info.img_press);
}

std::u16string TextOf(const Block* entry) { return entry ? entry->GetUnicodeString() : std::u16string(); }

}  // namespace

void HdEngine::GetIcon(HdImageInfo& info, int32_t flag4) const {
  // Resetting first makes a missing node, configuration or entry report empty images rather than
  // earlier ones.
  info = HdImageInfo();
  if (icon_node_ == nullptr || !config_) return;
  const Selectors s = SelectorsOf(*this, static_cast<uint32_t>(flag4));
  if (const Block* entry = LookUp(icon_node_->DataWindow().button_image_list_, s)) {
    ReadImageSet(config_->DataImgs(), *entry, info);
  }
}

void HdEngine::ReadBannerPart(const HdWindow& window, HdBannerInfo& info, uint32_t flag4) const {
  const Selectors s = SelectorsOf(*this, flag4);
  const ImageStore& store = config_->DataImgs();
  // One layout entry serves several fields at fixed byte offsets: 7 and 8, then 0, 2, 3 and 5
  // below.
  const Block* layout = LookUp(window.button_text_list_, s);

  if (const Block* bg = LookUp(window.background_image_list_, s)) {
    TakeImage(store, bg->GetWord(0), info.len_bg, info.img_bg);
    TakeWord(*bg, 2, info.left_c);
    // Unset words (65,535) keep the caller's values.
    TakeWord(*bg, 4, info.right_c);
  }
  if (const Block* button = LookUp(window.button_font_.position_list_, s)) {
    // Byte 0 equal to 1 gives type 1; any other value gives 0.
    info.type = button->GetByte(0) == 1 ? 1 : 0;
    TakeWord(*button, 1, info.right);
  }
  if (layout != nullptr) {
    info.auto_top = layout->GetByte(7) != 0;
    TakeWord(*layout, 8, info.top);
  }
  if (const Block* enter = LookUp(window.entry_font_.position_list_, s)) {
    info.show_enter_code = enter->GetByte(6) == 1;
    TakeWord(*enter, 2, info.top2);
  }
  // Button images are read only when the caller supplied somewhere to put them.
  if (info.button_images != nullptr) {
    if (const Block* images = LookUp(window.button_image_list_, s)) ReadImageSet(store, *images, *info.button_images);
  }
  if (layout != nullptr) {
    TakeWord(*layout, 0, info.left_s);
    info.auto_top_s = layout->GetByte(2) != 0;
    TakeWord(*layout, 3, info.top_t);
    TakeWord(*layout, 5, info.top_d);
  }
}

void HdEngine::GetBanner(HdBannerInfo& info, int32_t flag4) const {
  info.Reset();
  if (banner_node_ == nullptr || !config_) return;
  ReadBannerPart(banner_node_->DataWindow(), info, static_cast<uint32_t>(flag4));
}

void HdEngine::GetNewBanner(HdNewBannerInfo& info, int32_t flag4) const {
  // Only the base part is reset by this qualified call. The close fields keep the caller's values
  // unless an entry below overrides them.
  info.HdBannerInfo::Reset();
  if (new_banner_node_ == nullptr || !config_) return;
  const HdWindow& window = new_banner_node_->DataWindow();
  ReadBannerPart(window, info, static_cast<uint32_t>(flag4));

  const Selectors s = SelectorsOf(*this, static_cast<uint32_t>(flag4));
  // This is the same layout entry ReadBannerPart used, now read at offsets 10 to 16 for the close
  // controls.
  const Block* layout = LookUp(window.button_text_list_, s);
  if (const Block* close = LookUp(window.button_close_font_.position_list_, s)) {
    info.type_close = close->GetByte(0) == 1 ? 1 : 0;
    TakeWord(*close, 1, info.right_close);
  }
  if (layout != nullptr) {
    info.auto_top_close = layout->GetByte(15) != 0;
    TakeWord(*layout, 16, info.top_close);
  }
  if (info.close_images != nullptr) {
    if (const Block* images = LookUp(window.button_close_image_list_, s)) {
      ReadImageSet(config_->DataImgs(), *images, *info.close_images);
    }
  }
  if (layout != nullptr) {
    TakeWord(*layout, 10, info.left_description_close);
    info.auto_top_description_close = layout->GetByte(12) != 0;
    TakeWord(*layout, 13, info.top_description_close);
  }
}

int32_t HdEngine::GetBannerType(int32_t flag4) const {
  if (banner_node_ == nullptr) return 0;
  const Block* entry =
      LookUp(banner_node_->DataWindow().banner_type_, SelectorsOf(*this, static_cast<uint32_t>(flag4)));
  if (entry == nullptr || entry->len() == 0) return 0;
  // A one-byte entry cannot hold a word, so its byte is the type. Longer entries use the word at
  // offset 0 and ignore the rest.
  return entry->len() == 1 ? entry->GetByte(0) : entry->GetWord(0);
}

void HdEngine::SetHdFontResult(const TextInfo& text, HdFontInfo& info) {
  // A size of 255 means none is given. Any other size is negated, so 12 becomes -12.
  if (text.font_size != 255) info.font_size = -static_cast<int32_t>(text.font_size);
  if (!text.font_name.empty()) {
    font_name_.fill(0);
    // The buffer is zero-filled and at most size - 1 units are copied, so the name always ends in
    // a zero.
    const size_t units = std::min(text.font_name.size(), font_name_.size() - 1);
    std::copy_n(text.font_name.begin(), units, font_name_.begin());
  }
  // 0xFFFFFFFF marks an unset colour, which keeps the default. Any other colour passes through
  // SwapRB.
  if (text.normal_color != 0xFFFFFFFFu) info.normal_color = SwapRB(text.normal_color);
  if (text.hover_color != 0xFFFFFFFFu) info.hover_color = SwapRB(text.hover_color);
  if (text.down_color != 0xFFFFFFFFu) info.down_color = SwapRB(text.down_color);
  // bold can only be switched on here, never off.
  if (text.bold) info.bold = true;
}

bool HdEngine::GetFont(HdFontInfo& info, int32_t flag4, int32_t type, int32_t index) {
  info = HdFontInfo();
  font_name_.fill(0);
  std::copy_n(kDefaultHdFontName, std::char_traits<char16_t>::length(kDefaultHdFontName), font_name_.begin());
  // info.font_name points into the engine's own font_name_. It stays valid only while the engine
  // lives, and it changes on the next GetFont.
  info.font_name = font_name_.data();
  if (banner_node_ == nullptr && new_banner_node_ == nullptr) return false;

  // Types 0-3 use the banner node and 4-9 the new banner node. For example, type 6 reads the new
  // banner's button font.
  const bool banner_kind = type >= 0 && type <= 3;
  const HdNode* node = banner_kind ? banner_node_ : new_banner_node_;
  // Rejected types still return with the default font name already set in info.
  if (node == nullptr || type < 0 || type > 9) return false;
  const HdWindow& window = node->DataWindow();
  const Selectors s = SelectorsOf(*this, static_cast<uint32_t>(flag4));

  TextInfo text;
  TextBlock::InitTextInfo(text);
  const TextBlock* block = nullptr;
  switch (type) {
    case 2:
    case 6:
      block = &window.button_font_;
      break;
    case 3:
    case 7:
      block = &window.entry_font_;
      break;
    case 8:
      block = &window.button_close_font_;
      break;
    case 9:
      block = &window.description_close_font_;
      break;
    default:  // 0, 1, 4, 5: title and description fonts by position
      break;
  }
  // Types 0, 1, 4 and 5 leave block null and go to GetFontFromIndex with the raw type and index.
  // All other types read the chosen text block.
  const bool read = block != nullptr
                        ? block->GetTextInfo(text, s.lang, s.license, s.usr, s.flag4)
                        : window.GetFontFromIndex(text, type, s.lang, s.license, s.usr, s.flag4, index);
  if (!read) return false;

  SetHdFontResult(text, info);
  // Only the description-close font (type 9) reports an underline, and only for styles 1 and 2.
  if (type == 9 && (text.underline == 1 || text.underline == 2)) {
    info.underline = true;
    info.underline_type = text.underline;
  } else {
    info.underline = false;
  }
  // italic is always false, whatever the font entry holds.
  info.italic = false;
  return true;
}

std::u16string HdEngine::GetText(int32_t ch, int32_t flag4) const {
  if (ch < 0 || ch > 10) return {};
  // ch selects the node: 0 the icon, 1-4 the banner, 5-10 the new banner.
  const HdNode* node = ch == 0 ? icon_node_ : ch <= 4 ? banner_node_ : new_banner_node_;
  if (node == nullptr) return {};
  const HdWindow& w = node->DataWindow();
  const Selectors s = SelectorsOf(*this, static_cast<uint32_t>(flag4));
  // Indexed by ch. 1 and 5 both read the title list, 2 and 6 the description list, 3 and 7 the
  // button font's texts, and 4 and 8 the entry font's texts. Entry 0 is the icon node's button
  // text list.
  const KeyedBlockList* lists[] = {
      &w.button_text_list_,           &w.title_text_list_,       &w.description_text_list_,
      &w.button_font_.text_list_,    &w.entry_font_.text_list_, &w.title_text_list_,
      &w.description_text_list_,          &w.button_font_.text_list_,   &w.entry_font_.text_list_,
      &w.button_close_font_.text_list_, &w.description_close_text_list_,
  };
  return TextOf(LookUp(*lists[ch], s));
}

std::u16string HdEngine::GetUrl(int32_t type) const {
  const HdNode* node = NodeOfType(type);
  if (node == nullptr) return {};
  // Only three selectors are used here, matching the URL list's three-part flag.
  const Block* entry =
      ConfigPart::GetDataBase(node->DataUrl().UrlList(), static_cast<uint32_t>(language) & 0xFF,
                            static_cast<uint32_t>(licence) & 0xFF, static_cast<uint32_t>(user_kind) & 0xFF);
  std::u16string url = entry ? entry->GetString() : std::u16string();
  const std::u16string word = GetUrlType(*this, &node->DataUrl());
  // The stored URL, even when empty, passes through HostUrl with the URL type words and the
  // product code.
  url = HostUrl(url, *this, word, GetProductCode(current_product));
  WriteLog(u"THdPromParse.GetUrl url = [" + url + u"]");
  return url;
}

std::u16string HdEngine::GetStat(int32_t type) const {
  const HdNode* node = NodeOfType(type);
  if (node == nullptr) return {};
  const Block* entry =
      ConfigPart::GetDataBase(node->DataStat().StatList(), static_cast<uint32_t>(language) & 0xFF,
                            static_cast<uint32_t>(licence) & 0xFF, static_cast<uint32_t>(user_kind) & 0xFF);
  std::u16string text = entry ? entry->GetString() : std::u16string();
  // An empty text skips ReplaceStars; the log line is written either way.
  if (!text.empty()) text = ReplaceStars(text, GetProductCode(current_product));
  WriteLog(u"submit_app = [" + text + u"]");
  return text;
}

}  // namespace zvxpp
