// Content of the chosen PM node: images, texts, fonts, switch, URL and
// statistics text.
#include <algorithm>
#include <cstring>
#include <limits>

#include "base/utf.h"
#include "container/pm_node.h"
#include "engine/rules/check_needs.h"
#include "engine/pm_engine.h"
#include "engine/url_parameters.h"

namespace zvxpp {
namespace {

// Window elements by content kind (bits 0-7 of nType): images, then texts
// and fonts.
enum ImageKind : uint32_t { kExtraImages = 0, kBackground = 1, kButton = 2, kCloseButton = 3, kIcon = 4 };
enum TextKind : uint32_t { kExtra = 0, kTitle = 1, kCaption = 2, kBuy = 3, kCloseCaption = 4, kCustomText = 5 };

uint32_t KindOf(int32_t nType) { return static_cast<uint32_t>(nType) & 0xFF; }
uint32_t SubIndexOf(int32_t nType) { return (static_cast<uint32_t>(nType) >> 8) & 0xFF; }
uint32_t ItemIndexOf(int32_t nType) { return (static_cast<uint32_t>(nType) >> 16) & 0xFF; }
uint32_t LowByte(int32_t value) { return static_cast<uint32_t>(value) & 0xFF; }

constexpr uint16_t kUnset16 = 0xFFFF;
// Placement markers in the left position of a text.
constexpr uint16_t kPlaceMarker1 = 65534;
constexpr uint16_t kPlaceMarker2 = 65533;
// Image variants of a button or close button: bytes 0, 2 and 4 of its entry.
constexpr uint32_t kImageVariants = 3;

// The text block a text or font request of kind 0 to 4 reads; nullptr for
// other kinds.
const TPPCText* TextBlockOf(const TPPCWindow& window, uint32_t kind) {
  switch (kind) {
    case kExtra: return &window.F_ExtraData;
    case kTitle: return &window.F_TitleText;
    case kCaption: return &window.F_BtnText;
    case kBuy: return &window.FBuyText;
    case kCloseCaption: return &window.FClsText;
    default: return nullptr;
  }
}

// Left, top and placement code from a position entry.
void ReadTextPos(const TPPCDataBase* entry, TPMTextInfo& info) {
  if (entry == nullptr) return;
  const uint16_t left = entry->GetWord(0);
  if (left == kPlaceMarker1) {
    info.nPos = 1;
    info.nLeft = kPlaceMarker1;
  } else if (left == kPlaceMarker2) {
    info.nPos = 2;
    info.nLeft = kPlaceMarker2;
  } else {
    info.nLeft = left == kUnset16 ? 0 : left;
  }
  const uint16_t top = entry->GetWord(2);
  info.nTop = top == kUnset16 ? 0 : top;
}

}  // namespace

std::u16string_view GetPromKindWord(int32_t nType) { return nType == 1 ? u"icon" : u"tip"; }

const TPPCDataBase* TPMPromParse::Lookup(const KeyedBlockList& list, int32_t flag4) const {
  return TPPCBase::GetDataBase(list, LowByte(Fn_Lang), LowByte(Fn_License), LowByte(Fn_Usr), LowByte(flag4));
}

const IndexedBlockList* TPMPromParse::GetIconList(uint32_t flag1, uint32_t flag2, uint32_t flag3,
                                                  uint32_t flag4) const {
  const auto* group = FindFourPart(FPMNode->DataWindow().F_Icons.F_IconList, flag1, flag2, flag3, flag4);
  return group == nullptr ? nullptr : &group->value;
}

const std::vector<std::unique_ptr<TPPCText>>* TPMPromParse::GetCustomTextList(uint32_t flag1, uint32_t flag2,
                                                                              uint32_t flag3,
                                                                              uint32_t flag4) const {
  const auto* group = FindFourPart(FPMNode->DataWindow().F_CustomTextList, flag1, flag2, flag3, flag4);
  return group == nullptr ? nullptr : &group->value;
}

bool TPMPromParse::HandImage(uint16_t index, TPMImageInfo& info) const {
  const TPPCImgData* image = FFileParse->DataImgs().GetImage(index);
  if (image == nullptr) return false;
  // The length travels as a signed 32-bit number: a stated size that would
  // be negative there is no image; any other is cut to the bytes held.
  constexpr auto kMaxLength = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  if (image->ldata > kMaxLength) return false;
  const std::span<const uint8_t> bytes = image->GetImageBytes();
  info.pData = bytes.data();
  info.nLen = static_cast<int32_t>(bytes.size());
  return true;
}

bool TPMPromParse::GetImage(TPMImageInfo& info, int32_t flag4, int32_t nType) const {
  if (FPMNode == nullptr || !FFileParse) return false;
  const TPPCWindow& window = FPMNode->DataWindow();
  const uint32_t sub = SubIndexOf(nType);
  switch (KindOf(nType)) {
    case kExtraImages: {
      const TPPCDataBase* entry = Lookup(window.F_ExtraData.F_PosList, flag4);
      return entry != nullptr && sub < kImageVariants && HandImage(entry->GetWord(2 * sub), info);
    }
    case kBackground: {
      const TPPCDataBase* entry = Lookup(window.F_BgImgList, flag4);
      return entry != nullptr && HandImage(entry->GetWord(0), info);
    }
    case kButton:
    case kCloseButton: {
      const bool button = KindOf(nType) == kButton;
      bool answer = false;
      const TPPCDataBase* images = Lookup(button ? window.F_BtnImgList : window.F_ClsImgList, flag4);
      if (images != nullptr && sub < kImageVariants) answer = HandImage(images->GetWord(2 * sub), info);
      if (sub == 0) {  // only variant 0 also delivers the element's position
        const TPPCDataBase* pos = Lookup(button ? window.F_BtnText.F_PosList : window.F_ClsPosList, flag4);
        if (pos != nullptr) {
          info.nLeft = pos->GetWord(0);
          info.nTop = pos->GetWord(2);
          answer = true;
        }
      }
      return answer;
    }
    case kIcon: {
      const IndexedBlockList* items = GetIconList(LowByte(Fn_Lang), LowByte(Fn_License), LowByte(Fn_Usr), LowByte(flag4));
      if (items == nullptr || sub >= items->size()) return false;
      const TPPCDataBase& item = *(*items)[sub];
      HandImage(item.GetWord(0), info);
      info.nLeft = item.GetWord(2);
      info.nTop = item.GetWord(4);
      const uint16_t width = item.GetWord(6);
      info.nWidth = width == kUnset16 ? 0 : width;
      return true;
    }
    default:
      return false;
  }
}

bool TPMPromParse::CopyTextToBuffer(const TPPCDataBase* entry, TPMTextInfo& info) {
  if (entry == nullptr || entry->len() == 0) return true;
  // A text entry holds at most 65,535 bytes, so the request cannot overflow.
  if (!GetBuffer(static_cast<int32_t>(entry->len()) + 2)) return false;
  std::fill(F_Buffer.begin(), F_Buffer.end(), uint8_t{0});
  std::memcpy(F_Buffer.data(), entry->data.data(), entry->len());
  info.pText = F_Buffer.data();
  info.nLen = static_cast<int32_t>(entry->len());
  return true;
}

bool TPMPromParse::TextWithPosition(const TPPCText& block, bool caption, int32_t flag4, TPMTextInfo& info,
                                    bool& found) {
  const TPPCDataBase* text = Lookup(block.F_TextList, flag4);
  if (!CopyTextToBuffer(text, info)) return false;
  const TPPCDataBase* pos = Lookup(block.F_PosList, flag4);
  if (caption) {
    // The caption's position entry carries its signed offset only; the
    // button's own position is delivered with its image.
    if (pos != nullptr) {
      const uint8_t sign = pos->GetByte(6);
      if (sign == 0) info.nOffset = pos->GetWord(4);
      if (sign == 1) info.nOffset = -static_cast<int32_t>(pos->GetWord(4));
    }
  } else {
    ReadTextPos(pos, info);
  }
  found = text != nullptr || pos != nullptr;
  return true;
}

bool TPMPromParse::CustomText(int32_t flag4, uint32_t sub, TPMTextInfo& info, bool& found) {
  const auto* items = GetCustomTextList(LowByte(Fn_Lang), LowByte(Fn_License), LowByte(Fn_Usr), LowByte(flag4));
  if (items == nullptr || sub >= items->size()) return true;
  const TPPCText& block = *(*items)[sub];
  if (!CopyTextToBuffer(TPPCBase::GetDataBase(block.F_TextList, 0), info)) return false;
  const TPPCDataBase* first = TPPCBase::GetDataBase(block.F_PosList, 0);
  ReadTextPos(first, info);
  if (first != nullptr && first->GetByte(6) == 0 && first->GetWord(4) > 0) info.nMaxWidth = first->GetWord(4);
  // Custom texts are placed by their second position entry only.
  info.nPos = 0;
  if (const TPPCDataBase* second = TPPCBase::GetDataBase(block.F_PosList, 1)) {
    if (second->GetByte(5) == 1) info.nAlign = 1;
    if (second->GetByte(4) == 1) info.nPos = 1;
  }
  found = true;
  return true;
}

bool TPMPromParse::GetText(TPMTextInfo& info, int32_t flag4, int32_t nType) {
  if (FPMNode == nullptr) return false;
  const uint32_t kind = KindOf(nType);
  bool found = false;
  if (kind == kExtra) {
    const TPPCDataBase* text = Lookup(FPMNode->DataWindow().F_ExtraData.F_TextList, flag4);
    return CopyTextToBuffer(text, info) && text != nullptr;
  }
  if (kind == kCustomText) return CustomText(flag4, SubIndexOf(nType), info, found) && found;
  const TPPCText* block = TextBlockOf(FPMNode->DataWindow(), kind);
  if (block == nullptr) return false;
  return TextWithPosition(*block, kind == kCaption, flag4, info, found) && found;
}

bool TPMPromParse::SetFontResult(const TPPCTextInfo& text, TPMFontInfo& info) {
  constexpr uint32_t kUnsetColour = 0xFFFFFFFF;
  if (text.nNormalColor != kUnsetColour) info.nNormalColor = SwapRB(text.nNormalColor);
  if (text.nHoverColor != kUnsetColour) info.nHoverColor = SwapRB(text.nHoverColor);
  if (text.nDownColor != kUnsetColour) info.nDownColor = SwapRB(text.nDownColor);
  if (text.nFontSize != 255) info.nFontSize = -static_cast<int32_t>(text.nFontSize);
  if (text.bBold) info.nBold = 1;
  info.nUnderline = text.nUnderline;
  if (text.szFontName.empty()) return true;
  const size_t bytes = text.szFontName.size() * sizeof(char16_t);
  // Anything above the limit is refused by GetBuffer; cap before narrowing.
  const size_t request = std::min(bytes + 2, static_cast<size_t>(kMaxBufferRequest) + 1);
  if (!GetBuffer(static_cast<int32_t>(request))) return false;
  std::fill(F_Buffer.begin(), F_Buffer.end(), uint8_t{0});
  std::memcpy(F_Buffer.data(), text.szFontName.data(), bytes);
  info.szFontName = reinterpret_cast<const char16_t*>(F_Buffer.data());
  return true;
}

bool TPMPromParse::GetFont(TPMFontInfo& info, int32_t flag4, int32_t nType) {
  TPPCTextInfo text;
  TPPCText::InitTextInfo(text);
  if (FPMNode == nullptr) return false;
  const uint32_t kind = KindOf(nType);
  if (kind == kCustomText) {
    const auto* items = GetCustomTextList(LowByte(Fn_Lang), LowByte(Fn_License), LowByte(Fn_Usr), LowByte(flag4));
    const uint32_t sub = SubIndexOf(nType);
    if (items == nullptr || sub >= items->size()) return false;
    if (!(*items)[sub]->GetTextInfoFromIndex(text, ItemIndexOf(nType))) return false;
    return SetFontResult(text, info);
  }
  const TPPCText* block = TextBlockOf(FPMNode->DataWindow(), kind);
  if (block == nullptr) return false;
  if (!block->GetTextInfo(text, LowByte(Fn_Lang), LowByte(Fn_License), LowByte(Fn_Usr), LowByte(flag4))) {
    return false;
  }
  return SetFontResult(text, info);
}

int32_t TPMPromParse::GetPromSwitch(int32_t nType) const {
  if (FPMNode == nullptr) return 0;
  const uint32_t p = nType == 1 ? 2 : nType == 3 ? 1 : 0;
  const IndexedBlockList& nums = FPMNode->DataNums();
  if (nums.size() <= TPPCNode::kSwitchNums) return 0;
  const TPPCDataBase& entry = *nums[TPPCNode::kSwitchNums];
  if (entry.len() < 3) return 0;
  const uint8_t v = entry.GetByte(p);
  const uint8_t highest = p == 0 ? 2 : 1;
  return v <= highest ? v : 0;
}

std::u16string TPMPromParse::GetUrl(int32_t nType) const {
  if (FPMNode == nullptr) return {};
  const TPPCDataBase* entry = TPPCBase::GetDataBase(FPMNode->DataUrl().UrlList(), LowByte(Fn_Lang),
                                                    LowByte(Fn_License), LowByte(Fn_Usr));
  std::u16string url = entry == nullptr ? std::u16string() : entry->GetString();
  const std::u16string word = GetUrlType(*this, &FPMNode->DataUrl());
  url = HostUrl(url, *this, word, GetPromKindWord(nType));
  WriteLog(u"TPMPromParse.GetUrl url = [" + url + u"]");
  return url;
}

std::u16string TPMPromParse::GetStat(int32_t nType) const {
  if (FPMNode == nullptr) return {};
  const TPPCDataBase* entry = TPPCBase::GetDataBase(FPMNode->DataStat().StatList(), LowByte(Fn_Lang),
                                                    LowByte(Fn_License), LowByte(Fn_Usr));
  std::u16string text = entry == nullptr ? std::u16string() : entry->GetString();
  if (!text.empty()) text = ReplaceStars(text, GetPromKindWord(nType));
  WriteLog(u"submit_app = [" + text + u"]");
  return text;
}

}  // namespace zvxpp
