// The PM export family.
#include "base/no_destructor.h"
#include "interface/boundary.h"
#include "interface/families.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

// Every PM_ export reaches this one shared state, which is built on the first call.
PmFamilyState& PmFamily() {
  static NoDestructor<PmFamilyState> family;  // engines are freed by Unload
  return *family;
}

namespace {

// ---- result lists: numbers as decimal texts -----------------------------------------

struct ImageLines {
  using Record = PmImageInfo;
  // kLines counts the lines Write appends, five here; keep it in step with Write when a field is
  // added or removed.
  static constexpr size_t kLines = 5;
  // The data pointer goes out as a decimal address for the host to turn back into a pointer and
  // read the bytes itself.
  static void Write(const Record& info, ResultLines& out) {
    out.Address({u"pData"}, info.data);
    out.Decimal({u"nLen"}, info.length);
    out.Decimal({u"nWidth"}, info.width);
    out.Decimal({u"nLeft"}, info.left);
    out.Decimal({u"nTop"}, info.top);
  }
};

struct TextLines {
  using Record = PmTextInfo;
  // Eight, one for each line Write appends.
  static constexpr size_t kLines = 8;
  static void Write(const Record& info, ResultLines& out) {
    // pText is handed over as an address, not as the characters.
    out.Address({u"pText"}, info.text);
    out.Decimal({u"nLen"}, info.length);
    out.Decimal({u"nMaxWidth"}, info.max_width);
    out.Decimal({u"nLeft"}, info.left);
    out.Decimal({u"nTop"}, info.top);
    out.Decimal({u"nPos"}, info.position);
    out.Decimal({u"nAlign"}, info.align);
    out.Decimal({u"nOffset"}, info.offset);
  }
};

struct FontLines {
  using Record = PmFontInfo;
  // Eight lines: seven numbers and the font name address.
  static constexpr size_t kLines = 8;
  static void Write(const Record& info, ResultLines& out) {
    out.Decimal({u"nNormalColor"}, info.normal_color);
    out.Decimal({u"nHoverColor"}, info.hover_color);
    out.Decimal({u"nDownColor"}, info.down_color);
    out.Decimal({u"nFontSize"}, info.font_size);
    // The style flags go out through Decimal, so the host reads numbers such as "nBold=1" rather
    // than True or False.
    out.Decimal({u"nBold"}, info.bold);
    out.Decimal({u"nUnderline"}, info.underline);
    out.Decimal({u"nItalic"}, info.italic);
    out.Address({u"szFontName"}, info.font_name);
  }
};

}  // namespace
}  // namespace zvxpp

using zvxpp::FontLines;
using zvxpp::GuardedVoid;
using zvxpp::ImageLines;
using zvxpp::PmFamily;
using zvxpp::TextLines;
using zvxpp::PmEngine;

// A list is handed out only with a true answer; a URL and a statistics text
// each live in a slot of their own, so neither call ends the other's text.
extern "C" {

ZVXPP_API ZvxBool PM_LoadConfig(const ZvxChar* path, const ZvxList* list) { return PmFamily().Load(path, list); }

ZVXPP_API void PM_UnLoad(void) { PmFamily().Unload(); }

// 0 is the default given to Ask along with the engine method, which takes no argument here.
ZVXPP_API ZvxBool PM_IsShow(void) { return PmFamily().Ask<ZvxBool>(0, &PmEngine::IsShow); }

ZVXPP_API ZvxBool PM_IsShowTip(void) { return PmFamily().Ask<ZvxBool>(0, &PmEngine::IsShowTip); }

// flag4 and type reach PmEngine::GetImage unchanged; ImageLines picks the record type and how its
// lines are written.
ZVXPP_API ZvxBool PM_GetImage(ZvxList** list, int32_t flag4, int32_t type) {
  return PmFamily().List<ImageLines>(list, &PmEngine::GetImage, flag4, type);
}

ZVXPP_API ZvxBool PM_GetText(ZvxList** list, int32_t flag4, int32_t type) {
  return PmFamily().List<TextLines>(list, &PmEngine::GetText, flag4, type);
}

ZVXPP_API ZvxBool PM_GetFont(ZvxList** list, int32_t flag4, int32_t type) {
  return PmFamily().List<FontLines>(list, &PmEngine::GetFont, flag4, type);
}

// For the lists handed out by PM_GetImage, PM_GetText and PM_GetFont.
ZVXPP_API void PM_FreeList(ZvxList** list) {
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

ZVXPP_API int32_t PM_GetPromSwitch(int32_t type) {
  return PmFamily().Ask<int32_t>(0, &PmEngine::GetPromSwitch, type);
}

ZVXPP_API const ZvxChar* PM_GetUrl(int32_t type) {
  // The returned pointer points into the engine's url_text_, so a later PM_GetUrl may replace the
  // text an earlier one returned.
  return PmFamily().Text(&PmEngine::url_text_, &PmEngine::GetUrl, type);
}

ZVXPP_API const ZvxChar* PM_GetStat(int32_t type) {
  return PmFamily().Text(&PmEngine::stat_text_, &PmEngine::GetStat, type);
}

ZVXPP_API ZvxBool PM_WriteShowW(int32_t type) { return PmFamily().Ask<ZvxBool>(0, &PmEngine::WriteShowW, type); }

ZVXPP_API ZvxBool PM_WriteClickedW(int32_t type) {
  return PmFamily().Ask<ZvxBool>(0, &PmEngine::WriteClickedW, type);
}

ZVXPP_API ZvxBool PM_ReadShowR(int32_t type) { return PmFamily().Ask<ZvxBool>(0, &PmEngine::ReadShowR, type); }

ZVXPP_API ZvxBool PM_ReadClickedR(int32_t type) {
  return PmFamily().Ask<ZvxBool>(0, &PmEngine::ReadClickedR, type);
}

ZVXPP_API ZvxBool PM_WriteDeleteW(int32_t type) {
  return PmFamily().Ask<ZvxBool>(0, &PmEngine::WriteDeleteW, type);
}

ZVXPP_API ZvxBool PM_WriteMiniTipCloseW(int32_t type) {
  return PmFamily().Ask<ZvxBool>(0, &PmEngine::WriteMiniTipCloseW, type);
}

}  // extern "C"
