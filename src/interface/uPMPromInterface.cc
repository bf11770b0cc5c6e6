// The PM export family.
#include "base/no_destructor.h"
#include "interface/boundary.h"
#include "interface/families.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

// Every PM_ export here reaches this one state, built on the first call and reused after it.
PmFamilyState& PmFamily() {
  static NoDestructor<PmFamilyState> family;  // engines are freed by Unload
  return *family;
}

namespace {

// ---- result lists: numbers as decimal texts -----------------------------------------

struct ImageLines {
  using Record = TPMImageInfo;
  // Five, matching the five lines Write appends; change both together.
  static constexpr size_t kLines = 5;
  static void Write(const Record& info, ResultLines& out) {
    // The pointer goes out as a decimal number the host converts back.
    out.Address({u"pData"}, info.pData);
    out.Decimal({u"nLen"}, info.nLen);
    out.Decimal({u"nWidth"}, info.nWidth);
    out.Decimal({u"nLeft"}, info.nLeft);
    out.Decimal({u"nTop"}, info.nTop);
  }
};

struct TextLines {
  using Record = TPMTextInfo;
  // Eight, one per line Write appends.
  static constexpr size_t kLines = 8;
  static void Write(const Record& info, ResultLines& out) {
    // pText is listed as an address; the characters stay where the record points.
    out.Address({u"pText"}, info.pText);
    out.Decimal({u"nLen"}, info.nLen);
    out.Decimal({u"nMaxWidth"}, info.nMaxWidth);
    out.Decimal({u"nLeft"}, info.nLeft);
    out.Decimal({u"nTop"}, info.nTop);
    out.Decimal({u"nPos"}, info.nPos);
    out.Decimal({u"nAlign"}, info.nAlign);
    out.Decimal({u"nOffset"}, info.nOffset);
  }
};

struct FontLines {
  using Record = TPMFontInfo;
  // Eight: seven numbers, then the font name as an address.
  static constexpr size_t kLines = 8;
  static void Write(const Record& info, ResultLines& out) {
    out.Decimal({u"nNormalColor"}, info.nNormalColor);
    out.Decimal({u"nHoverColor"}, info.nHoverColor);
    out.Decimal({u"nDownColor"}, info.nDownColor);
    out.Decimal({u"nFontSize"}, info.nFontSize);
    // nBold, nUnderline and nItalic go out as numbers, not as True or False.
    out.Decimal({u"nBold"}, info.nBold);
    out.Decimal({u"nUnderline"}, info.nUnderline);
    out.Decimal({u"nItalic"}, info.nItalic);
    out.Address({u"szFontName"}, info.szFontName);
  }
};

}  // namespace
}  // namespace zvxpp

using zvxpp::FontLines;
using zvxpp::GuardedVoid;
using zvxpp::ImageLines;
using zvxpp::PmFamily;
using zvxpp::TextLines;
using zvxpp::TPMPromParse;

// A list is handed out only with a true answer; a URL and a statistics text
// each live in a slot of their own, so neither call ends the other's text.
extern "C" {

ZVXPP_API ZvxBool PM_LoadConfig(const ZvxChar* path, const ZvxList* list) { return PmFamily().Load(path, list); }

ZVXPP_API void PM_UnLoad(void) { PmFamily().Unload(); }

// 0 is the default given to Ask; IsShow takes no argument.
ZVXPP_API ZvxBool PM_IsShow(void) { return PmFamily().Ask<ZvxBool>(0, &TPMPromParse::IsShow); }

ZVXPP_API ZvxBool PM_IsShowTip(void) { return PmFamily().Ask<ZvxBool>(0, &TPMPromParse::IsShowTip); }

// flag4 and nType reach TPMPromParse::GetImage unchanged, after the record ImageLines names.
ZVXPP_API ZvxBool PM_GetImage(ZvxList** list, int32_t flag4, int32_t nType) {
  return PmFamily().List<ImageLines>(list, &TPMPromParse::GetImage, flag4, nType);
}

ZVXPP_API ZvxBool PM_GetText(ZvxList** list, int32_t flag4, int32_t nType) {
  return PmFamily().List<TextLines>(list, &TPMPromParse::GetText, flag4, nType);
}

ZVXPP_API ZvxBool PM_GetFont(ZvxList** list, int32_t flag4, int32_t nType) {
  return PmFamily().List<FontLines>(list, &TPMPromParse::GetFont, flag4, nType);
}

// For the lists PM_GetImage, PM_GetText and PM_GetFont hand out.
ZVXPP_API void PM_FreeList(ZvxList** list) {
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

// Ask's default here is 0, the same as for the yes-or-no questions.
ZVXPP_API int32_t PM_GetPromSwitch(int32_t nType) {
  return PmFamily().Ask<int32_t>(0, &TPMPromParse::GetPromSwitch, nType);
}

ZVXPP_API const ZvxChar* PM_GetUrl(int32_t nType) {
  // The returned pointer points into F_UrlText, so the next PM_GetUrl can change it.
  return PmFamily().Text(&TPMPromParse::F_UrlText, &TPMPromParse::GetUrl, nType);
}

ZVXPP_API const ZvxChar* PM_GetStat(int32_t nType) {
  return PmFamily().Text(&TPMPromParse::F_StatText, &TPMPromParse::GetStat, nType);
}

ZVXPP_API ZvxBool PM_WriteShowW(int32_t nType) { return PmFamily().Ask<ZvxBool>(0, &TPMPromParse::WriteShowW, nType); }

ZVXPP_API ZvxBool PM_WriteClickedW(int32_t nType) {
  return PmFamily().Ask<ZvxBool>(0, &TPMPromParse::WriteClickedW, nType);
}

ZVXPP_API ZvxBool PM_ReadShowR(int32_t nType) { return PmFamily().Ask<ZvxBool>(0, &TPMPromParse::ReadShowR, nType); }

ZVXPP_API ZvxBool PM_ReadClickedR(int32_t nType) {
  return PmFamily().Ask<ZvxBool>(0, &TPMPromParse::ReadClickedR, nType);
}

ZVXPP_API ZvxBool PM_WriteDeleteW(int32_t nType) {
  return PmFamily().Ask<ZvxBool>(0, &TPMPromParse::WriteDeleteW, nType);
}

ZVXPP_API ZvxBool PM_WriteMiniTipCloseW(int32_t nType) {
  return PmFamily().Ask<ZvxBool>(0, &TPMPromParse::WriteMiniTipCloseW, nType);
}

}  // extern "C"
