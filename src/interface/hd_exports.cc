// The HD export family.
#include <cstdint>
#include <string_view>

#include "base/no_destructor.h"
#include "interface/boundary.h"
#include "interface/families.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

// The family state is built on the first call and never destroyed at exit, so its engine is
// released only through Unload, which HD_UnLoad and the process detach both reach.
HdFamilyState& HdFamily() {
  static NoDestructor<HdFamilyState> family;  // engines are freed by Unload
  return *family;
}

namespace {

// ---- result lists -----------------------------------------------------------------

// "len_<infix>normal", "img_<infix>normal", ... hover, press.
void PutImages(ResultLines& out, const HdImageInfo& images, std::u16string_view infix) {
  // Each state writes its length as a decimal line and then its image as an address line; with the
  // infix "close_" the first name becomes "len_close_normal".
  out.Decimal({u"len_", infix, u"normal"}, images.len_normal);
  out.Address({u"img_", infix, u"normal"}, images.img_normal);
  out.Decimal({u"len_", infix, u"hover"}, images.len_hover);
  out.Address({u"img_", infix, u"hover"}, images.img_hover);
  out.Decimal({u"len_", infix, u"press"}, images.len_press);
  out.Address({u"img_", infix, u"press"}, images.img_press);
}
// Must match the six lines PutImages writes, since the layouts below add it into the line count
// they hand ResultLines.
constexpr size_t kImageLines = 6;

// Writes 14 banner lines with the 6 button image lines (empty infix) between nTop2 and nLeftS; the
// host sees lines in exactly this order.
void PutBanner(ResultLines& out, const HdBannerInfo& info, const HdImageInfo& buttons) {
  out.Decimal({u"len_bg"}, info.len_bg);
  out.Address({u"img_bg"}, info.img_bg);
  out.Decimal({u"nLeftC"}, info.left_c);
  out.Decimal({u"nRightC"}, info.right_c);
  out.Decimal({u"nType"}, info.type);
  out.Bool({u"bAutoTop"}, info.auto_top);
  out.Decimal({u"nTop"}, info.top);
  out.Decimal({u"nRight"}, info.right);
  out.Bool({u"bShowEnterCode"}, info.show_enter_code);
  out.Decimal({u"nTop2"}, info.top2);
  PutImages(out, buttons, u"");
  out.Decimal({u"nLeftS"}, info.left_s);
  out.Bool({u"bAutoTopS"}, info.auto_top_s);
  out.Decimal({u"nTopT"}, info.top_t);
  out.Decimal({u"nTopD"}, info.top_d);
}
// 10 lines before the button images and 4 after them give 14, plus 6 image lines, so 20 lines in
// all.
constexpr size_t kBannerLines = 14 + kImageLines;

void PutNewBannerClose(ResultLines& out, const HdNewBannerInfo& info, const HdImageInfo& close) {
  PutImages(out, close, u"close_");
  out.Decimal({u"nTypeClose"}, info.type_close);
  out.Bool({u"bAutoTopClose"}, info.auto_top_close);
  out.Decimal({u"nTopClose"}, info.top_close);
  out.Decimal({u"nRightClose"}, info.right_close);
  out.Bool({u"bAutoTopDescClose"}, info.auto_top_description_close);
  out.Decimal({u"nTopDescClose"}, info.top_description_close);
  out.Decimal({u"nLeftDescClose"}, info.left_description_close);
}
// The 6 close image lines and the 7 close settings give 13 lines.
constexpr size_t kNewBannerCloseLines = kImageLines + 7;

// Each layout gives Family::List three things: the record type the engine fills, the expected line
// count and the writer that turns the record into lines.
struct IconLines {
  using Record = HdImageInfo;
  static constexpr size_t kLines = kImageLines;
  static void Write(const Record& images, ResultLines& out) { PutImages(out, images, u""); }
};

// A banner record with the button images it points at.
struct BannerRecord : HdBannerInfo {
  // Points the base record's button_images at this object's own buttons, so whatever the engine
  // writes through that pointer lands where Write reads it. Copying is deleted because a copy
  // would still point at the source's buttons.
  BannerRecord() { button_images = &buttons; }
  BannerRecord(const BannerRecord&) = delete;
  BannerRecord& operator=(const BannerRecord&) = delete;

  HdImageInfo buttons;
};

struct BannerLines {
  using Record = BannerRecord;
  static constexpr size_t kLines = kBannerLines;
  static void Write(const Record& banner, ResultLines& out) { PutBanner(out, banner, banner.buttons); }
};

// A new-banner record with the button and close images it points at.
struct NewBannerRecord : HdNewBannerInfo {
  // Both pointers are aimed at this object's own members for the same reason as in BannerRecord;
  // both stay valid only while this object lives.
  NewBannerRecord() {
    button_images = &buttons;
    close_images = &close;
  }
  NewBannerRecord(const NewBannerRecord&) = delete;
  NewBannerRecord& operator=(const NewBannerRecord&) = delete;

  HdImageInfo buttons;
  HdImageInfo close;
};

struct NewBannerLines {
  using Record = NewBannerRecord;
  // 20 banner lines followed by 13 close lines, so 33 lines in all.
  static constexpr size_t kLines = kBannerLines + kNewBannerCloseLines;
  static void Write(const Record& banner, ResultLines& out) {
    PutBanner(out, banner, banner.buttons);
    PutNewBannerClose(out, banner, banner.close);
  }
};

struct FontLines {
  using Record = HdFontInfo;
  // Matches the nine lines Write emits below.
  static constexpr size_t kLines = 9;
  static void Write(const Record& info, ResultLines& out) {
    out.Decimal({u"nNormalColor"}, info.normal_color);
    out.Decimal({u"nHoverColor"}, info.hover_color);
    out.Decimal({u"nDownColor"}, info.down_color);
    out.Decimal({u"nFontSize"}, info.font_size);
    out.Bool({u"bBold"}, info.bold);
    out.Bool({u"bUnderline"}, info.underline);
    out.Bool({u"bItalic"}, info.italic);
    out.Address({u"szFontName"}, info.font_name);
    out.Decimal({u"nUnderlineType"}, info.underline_type);
  }
};

}  // namespace
}  // namespace zvxpp

using zvxpp::BannerLines;
using zvxpp::FontLines;
using zvxpp::GuardedVoid;
using zvxpp::HdFamily;
using zvxpp::IconLines;
using zvxpp::NewBannerLines;
using zvxpp::HdEngine;

// Every list request hands out a list, without an engine too; the texts of
// HD_GetText, HD_GetUrl and HD_GetStat share one slot, so each ends the text
// the last of them handed out.
extern "C" {

// Only the first call after an unload creates an engine and loads the path. A failed load is not
// retried until HD_UnLoad clears the family, and a later call hands over a new host description
// only when the load succeeded.
ZVXPP_API ZvxBool HD_LoadConfig(const ZvxChar* path, const ZvxList* list) { return HdFamily().Load(path, list); }

// After this, the next HD_LoadConfig builds a new engine, and texts handed out by HD_GetText,
// HD_GetUrl or HD_GetStat stop being valid.
ZVXPP_API void HD_UnLoad(void) { HdFamily().Unload(); }

// The host's variable is set to null before the delete, so a second call with the same variable
// does nothing.
ZVXPP_API void HD_FreeList(ZvxList** list) {
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

ZVXPP_API ZvxBool HD_IsShowIcon(void) { return HdFamily().Ask<ZvxBool>(0, &HdEngine::IsShowIcon); }

ZVXPP_API ZvxBool HD_IsShowBanner(void) { return HdFamily().Ask<ZvxBool>(0, &HdEngine::IsShowBanner); }

ZVXPP_API ZvxBool HD_IsShowNewBanner(void) { return HdFamily().Ask<ZvxBool>(0, &HdEngine::IsShowNewBanner); }

ZVXPP_API int32_t HD_GetCurrentPopWindowRound(int32_t type) {
  // Without an engine this answers -1, not 0, so the host can tell that case apart from a round of
  // 0.
  return HdFamily().Ask<int32_t>(-1, &HdEngine::GetCurrentPopWindowRound, type);
}

ZVXPP_API int32_t HD_GetClickedState(int32_t type) {
  return HdFamily().Ask<int32_t>(0, &HdEngine::GetClickedState, type);
}

ZVXPP_API void HD_GetIcon(ZvxList** list, int32_t flag4) {
  // Under the HD family rule a non-null variable always receives a list, filled with the record's
  // defaults when there is no engine; whether the engine found anything is dropped.
  HdFamily().List<IconLines>(list, &HdEngine::GetIcon, flag4);
}

ZVXPP_API void HD_GetBanner(ZvxList** list, int32_t flag4) {
  HdFamily().List<BannerLines>(list, &HdEngine::GetBanner, flag4);
}

ZVXPP_API void HD_GetNewBanner(ZvxList** list, int32_t flag4) {
  HdFamily().List<NewBannerLines>(list, &HdEngine::GetNewBanner, flag4);
}

// This answers 0 without an engine, yet the host still receives a list of default lines.
ZVXPP_API ZvxBool HD_GetFontInfo(ZvxList** list, int32_t flag4, int32_t type, int32_t index) {
  return HdFamily().List<FontLines>(list, &HdEngine::GetFont, flag4, type, index);
}

ZVXPP_API const ZvxChar* HD_GetText(int32_t ch, int32_t flag4) {
  return HdFamily().Text(&HdEngine::result_text_, &HdEngine::GetText, ch, flag4);
}

ZVXPP_API const ZvxChar* HD_GetUrl(int32_t type) {
  return HdFamily().Text(&HdEngine::result_text_, &HdEngine::GetUrl, type);
}

ZVXPP_API const ZvxChar* HD_GetStat(int32_t type) {
  return HdFamily().Text(&HdEngine::result_text_, &HdEngine::GetStat, type);
}

ZVXPP_API ZvxBool HD_WriteShowW(int32_t type) { return HdFamily().Ask<ZvxBool>(0, &HdEngine::WriteShowW, type); }

ZVXPP_API ZvxBool HD_WriteClickedW(int32_t type) {
  return HdFamily().Ask<ZvxBool>(0, &HdEngine::WriteClickedW, type);
}

ZVXPP_API ZvxBool HD_ReadShowR(int32_t type) { return HdFamily().Ask<ZvxBool>(0, &HdEngine::ReadShowR, type); }

ZVXPP_API ZvxBool HD_ReadClickedR(int32_t type) {
  return HdFamily().Ask<ZvxBool>(0, &HdEngine::ReadClickedR, type);
}

ZVXPP_API ZvxBool HD_WriteDeleteW(int32_t type) {
  return HdFamily().Ask<ZvxBool>(0, &HdEngine::WriteDeleteW, type);
}

ZVXPP_API ZvxBool HD_WriteNewBannerCloseW(int32_t type) {
  return HdFamily().Ask<ZvxBool>(0, &HdEngine::WriteNewBannerCloseW, type);
}

ZVXPP_API ZvxBool HD_ReadNewBannerCloseR(int32_t type) {
  return HdFamily().Ask<ZvxBool>(0, &HdEngine::ReadNewBannerCloseR, type);
}

// A null text reaches the engine as an empty text, and without an engine nothing is logged.
ZVXPP_API void HD_WriteLog(const ZvxChar* text) { HdFamily().Tell(&HdEngine::WriteLog, zvxpp::TextFromHost(text)); }

}  // extern "C"
