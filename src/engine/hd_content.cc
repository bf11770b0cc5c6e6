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

Selectors SelectorsOf(const HostSettings& host, uint32_t flag4) {
  return {static_cast<uint32_t>(host.Fn_Lang) & 0xFF, static_cast<uint32_t>(host.Fn_License) & 0xFF,
          static_cast<uint32_t>(host.Fn_Usr) & 0xFF, flag4 & 0xFF};
}

const TPPCDataBase* LookUp(const KeyedBlockList& list, const Selectors& s) {
  return TPPCBase::GetDataBase(list, s.lang, s.license, s.usr, s.flag4);
}

// A 16-bit field of `entry` into `field`, unless it is unset (65,535, which
// also covers bytes past the entry's end).
void TakeWord(const TPPCDataBase& entry, uint32_t at, int32_t& field) {
  const uint16_t value = entry.GetWord(at);
  if (value != kUnsetWord) field = value;
}

// The image at `index` of the store into (len, img). The length never
// exceeds the bytes the image holds; an image that claims 2 GiB or more is
// no image.
void TakeImage(const TPPCImage& store, uint16_t index, int32_t& len, const uint8_t*& img) {
  const TPPCImgData* image = store.GetImage(index);
  if (image == nullptr || image->ldata > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return;
  const std::span<const uint8_t> bytes = image->GetImageBytes();
  len = static_cast<int32_t>(bytes.size());
  img = bytes.data();
}

// The normal, hover and pressed images named by bytes 0-1, 2-3 and 4-5.
void ReadImageSet(const TPPCImage& store, const TPPCDataBase& entry, THdImageInfo& info) {
  TakeImage(store, entry.GetWord(0), info.len_normal, info.img_normal);
  TakeImage(store, entry.GetWord(2), info.len_hover, info.img_hover);
  TakeImage(store, entry.GetWord(4), info.len_press, info.img_press);
}

std::u16string TextOf(const TPPCDataBase* entry) { return entry ? entry->GetUnicodeString() : std::u16string(); }

}  // namespace

void THdPromParse::GetIcon(THdImageInfo& info, int32_t flag4) const {
  info = THdImageInfo();
  if (FIconNode == nullptr || !FFileParse) return;
  const Selectors s = SelectorsOf(*this, static_cast<uint32_t>(flag4));
  if (const TPPCDataBase* entry = LookUp(FIconNode->DataWindow().F_BtnImgList, s)) {
    ReadImageSet(FFileParse->DataImgs(), *entry, info);
  }
}

void THdPromParse::ReadBannerPart(const THdWindow& window, THdBannerInfo& info, uint32_t flag4) const {
  const Selectors s = SelectorsOf(*this, flag4);
  const TPPCImage& store = FFileParse->DataImgs();
  const TPPCDataBase* layout = LookUp(window.F_BtnTextList, s);

  if (const TPPCDataBase* bg = LookUp(window.F_BgImgList, s)) {
    TakeImage(store, bg->GetWord(0), info.len_bg, info.img_bg);
    TakeWord(*bg, 2, info.nLeftC);
    TakeWord(*bg, 4, info.nRightC);
  }
  if (const TPPCDataBase* button = LookUp(window.F_BtnFont.F_PosList, s)) {
    info.nType = button->GetByte(0) == 1 ? 1 : 0;
    TakeWord(*button, 1, info.nRight);
  }
  if (layout != nullptr) {
    info.bAutoTop = layout->GetByte(7) != 0;
    TakeWord(*layout, 8, info.nTop);
  }
  if (const TPPCDataBase* enter = LookUp(window.F_EnterFont.F_PosList, s)) {
    info.bShowEnterCode = enter->GetByte(6) == 1;
    TakeWord(*enter, 2, info.nTop2);
  }
  if (info.pBtnImages != nullptr) {
    if (const TPPCDataBase* images = LookUp(window.F_BtnImgList, s)) ReadImageSet(store, *images, *info.pBtnImages);
  }
  if (layout != nullptr) {
    TakeWord(*layout, 0, info.nLeftS);
    info.bAutoTopS = layout->GetByte(2) != 0;
    TakeWord(*layout, 3, info.nTopT);
    TakeWord(*layout, 5, info.nTopD);
  }
}

void THdPromParse::GetBanner(THdBannerInfo& info, int32_t flag4) const {
  info.Reset();
  if (FBannerNode == nullptr || !FFileParse) return;
  ReadBannerPart(FBannerNode->DataWindow(), info, static_cast<uint32_t>(flag4));
}

void THdPromParse::GetNewBanner(THdNewBannerInfo& info, int32_t flag4) const {
  info.THdBannerInfo::Reset();
  if (FNewBannerNode == nullptr || !FFileParse) return;
  const THdWindow& window = FNewBannerNode->DataWindow();
  ReadBannerPart(window, info, static_cast<uint32_t>(flag4));

  const Selectors s = SelectorsOf(*this, static_cast<uint32_t>(flag4));
  const TPPCDataBase* layout = LookUp(window.F_BtnTextList, s);
  if (const TPPCDataBase* close = LookUp(window.F_BtnCloseFont.F_PosList, s)) {
    info.nTypeClose = close->GetByte(0) == 1 ? 1 : 0;
    TakeWord(*close, 1, info.nRightClose);
  }
  if (layout != nullptr) {
    info.bAutoTopClose = layout->GetByte(15) != 0;
    TakeWord(*layout, 16, info.nTopClose);
  }
  if (info.pCloseImages != nullptr) {
    if (const TPPCDataBase* images = LookUp(window.F_BtnCloseImgList, s)) {
      ReadImageSet(FFileParse->DataImgs(), *images, *info.pCloseImages);
    }
  }
  if (layout != nullptr) {
    TakeWord(*layout, 10, info.nLeftDescClose);
    info.bAutoTopDescClose = layout->GetByte(12) != 0;
    TakeWord(*layout, 13, info.nTopDescClose);
  }
}

int32_t THdPromParse::GetBannerType(int32_t flag4) const {
  if (FBannerNode == nullptr) return 0;
  const TPPCDataBase* entry =
      LookUp(FBannerNode->DataWindow().F_BannerType, SelectorsOf(*this, static_cast<uint32_t>(flag4)));
  if (entry == nullptr || entry->len() == 0) return 0;
  return entry->len() == 1 ? entry->GetByte(0) : entry->GetWord(0);
}

void THdPromParse::SetHdFontResult(const TPPCTextInfo& text, THdFontInfo& info) {
  if (text.nFontSize != 255) info.nFontSize = -static_cast<int32_t>(text.nFontSize);
  if (!text.szFontName.empty()) {
    FArr_Char.fill(0);
    const size_t units = std::min(text.szFontName.size(), FArr_Char.size() - 1);
    std::copy_n(text.szFontName.begin(), units, FArr_Char.begin());
  }
  if (text.nNormalColor != 0xFFFFFFFFu) info.nNormalColor = SwapRB(text.nNormalColor);
  if (text.nHoverColor != 0xFFFFFFFFu) info.nHoverColor = SwapRB(text.nHoverColor);
  if (text.nDownColor != 0xFFFFFFFFu) info.nDownColor = SwapRB(text.nDownColor);
  if (text.bBold) info.bBold = true;
}

bool THdPromParse::GetFont(THdFontInfo& info, int32_t flag4, int32_t nType, int32_t dIndex) {
  info = THdFontInfo();
  FArr_Char.fill(0);
  std::copy_n(kDefaultHdFontName, std::char_traits<char16_t>::length(kDefaultHdFontName), FArr_Char.begin());
  info.szFontName = FArr_Char.data();
  if (FBannerNode == nullptr && FNewBannerNode == nullptr) return false;

  const bool banner_kind = nType >= 0 && nType <= 3;
  const THdNode* node = banner_kind ? FBannerNode : FNewBannerNode;
  if (node == nullptr || nType < 0 || nType > 9) return false;
  const THdWindow& window = node->DataWindow();
  const Selectors s = SelectorsOf(*this, static_cast<uint32_t>(flag4));

  TPPCTextInfo text;
  TPPCText::InitTextInfo(text);
  const TPPCText* block = nullptr;
  switch (nType) {
    case 2:
    case 6:
      block = &window.F_BtnFont;
      break;
    case 3:
    case 7:
      block = &window.F_EnterFont;
      break;
    case 8:
      block = &window.F_BtnCloseFont;
      break;
    case 9:
      block = &window.F_DescCloseFont;
      break;
    default:  // 0, 1, 4, 5: title and description fonts by position
      break;
  }
  const bool read = block != nullptr
                        ? block->GetTextInfo(text, s.lang, s.license, s.usr, s.flag4)
                        : window.GetFontFromIndex(text, nType, s.lang, s.license, s.usr, s.flag4, dIndex);
  if (!read) return false;

  SetHdFontResult(text, info);
  if (nType == 9 && (text.nUnderline == 1 || text.nUnderline == 2)) {
    info.bUnderline = true;
    info.nUnderlineType = text.nUnderline;
  } else {
    info.bUnderline = false;
  }
  info.bItalic = false;
  return true;
}

std::u16string THdPromParse::GetText(int32_t ch, int32_t flag4) const {
  if (ch < 0 || ch > 10) return {};
  const THdNode* node = ch == 0 ? FIconNode : ch <= 4 ? FBannerNode : FNewBannerNode;
  if (node == nullptr) return {};
  const THdWindow& w = node->DataWindow();
  const Selectors s = SelectorsOf(*this, static_cast<uint32_t>(flag4));
  const KeyedBlockList* lists[] = {
      &w.F_BtnTextList,           &w.F_TitleTextList,       &w.F_DescTextList,
      &w.F_BtnFont.F_TextList,    &w.F_EnterFont.F_TextList, &w.F_TitleTextList,
      &w.F_DescTextList,          &w.F_BtnFont.F_TextList,   &w.F_EnterFont.F_TextList,
      &w.F_BtnCloseFont.F_TextList, &w.F_DescCloseTextList,
  };
  return TextOf(LookUp(*lists[ch], s));
}

std::u16string THdPromParse::GetUrl(int32_t nType) const {
  const THdNode* node = NodeOfType(nType);
  if (node == nullptr) return {};
  const TPPCDataBase* entry =
      TPPCBase::GetDataBase(node->DataUrl().UrlList(), static_cast<uint32_t>(Fn_Lang) & 0xFF,
                            static_cast<uint32_t>(Fn_License) & 0xFF, static_cast<uint32_t>(Fn_Usr) & 0xFF);
  std::u16string url = entry ? entry->GetString() : std::u16string();
  const std::u16string word = GetUrlType(*this, &node->DataUrl());
  url = HostUrl(url, *this, word, GetProductCode(F_CurrentProduct));
  WriteLog(u"THdPromParse.GetUrl url = [" + url + u"]");
  return url;
}

std::u16string THdPromParse::GetStat(int32_t nType) const {
  const THdNode* node = NodeOfType(nType);
  if (node == nullptr) return {};
  const TPPCDataBase* entry =
      TPPCBase::GetDataBase(node->DataStat().StatList(), static_cast<uint32_t>(Fn_Lang) & 0xFF,
                            static_cast<uint32_t>(Fn_License) & 0xFF, static_cast<uint32_t>(Fn_Usr) & 0xFF);
  std::u16string text = entry ? entry->GetString() : std::u16string();
  if (!text.empty()) text = ReplaceStars(text, GetProductCode(F_CurrentProduct));
  WriteLog(u"submit_app = [" + text + u"]");
  return text;
}

}  // namespace zvxpp
