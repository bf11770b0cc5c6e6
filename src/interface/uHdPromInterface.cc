// The HD export family.
#include <cstdint>
#include <string_view>

#include "base/no_destructor.h"
#include "interface/boundary.h"
#include "interface/families.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

// Every HD_ export shares this one state, built on the first call.
HdFamilyState& HdFamily() {
  static NoDestructor<HdFamilyState> family;  // engines are freed by Unload
  return *family;
}

namespace {

// ---- result lists -----------------------------------------------------------------

// "len_<infix>normal", "img_<infix>normal", ... hover, press.
void PutImages(ResultLines& out, const THdImageInfo& images, std::u16string_view infix) {
  // Name parts are joined: with infix "close_" the first name is "len_close_normal", with "" it is
  // "len_normal".
  out.Decimal({u"len_", infix, u"normal"}, images.len_normal);
  out.Address({u"img_", infix, u"normal"}, images.img_normal);
  out.Decimal({u"len_", infix, u"hover"}, images.len_hover);
  out.Address({u"img_", infix, u"hover"}, images.img_hover);
  out.Decimal({u"len_", infix, u"press"}, images.len_press);
  out.Address({u"img_", infix, u"press"}, images.img_press);
}
// Must equal the six lines PutImages writes; the banner counts below build on it.
constexpr size_t kImageLines = 6;

// The button images come in as their own argument; BannerRecord and NewBannerRecord pass their
// buttons member, the one pBtnImages points at.
void PutBanner(ResultLines& out, const THdBannerInfo& info, const THdImageInfo& buttons) {
  out.Decimal({u"len_bg"}, info.len_bg);
  out.Address({u"img_bg"}, info.img_bg);
  out.Decimal({u"nLeftC"}, info.nLeftC);
  out.Decimal({u"nRightC"}, info.nRightC);
  out.Decimal({u"nType"}, info.nType);
  // Bool writes "True" or "False", so these flags read differently from the numeric fields around
  // them.
  out.Bool({u"bAutoTop"}, info.bAutoTop);
  out.Decimal({u"nTop"}, info.nTop);
  out.Decimal({u"nRight"}, info.nRight);
  out.Bool({u"bShowEnterCode"}, info.bShowEnterCode);
  out.Decimal({u"nTop2"}, info.nTop2);
  // The six button lines use the empty infix and sit between nTop2 and nLeftS, so the host finds
  // "len_normal", "img_normal" and so on there.
  PutImages(out, buttons, u"");
  out.Decimal({u"nLeftS"}, info.nLeftS);
  out.Bool({u"bAutoTopS"}, info.bAutoTopS);
  out.Decimal({u"nTopT"}, info.nTopT);
  out.Decimal({u"nTopD"}, info.nTopD);
}
// Fourteen lines of PutBanner's own plus six button lines, 20 in all.
constexpr size_t kBannerLines = 14 + kImageLines;

void PutNewBannerClose(ResultLines& out, const THdNewBannerInfo& info, const THdImageInfo& close) {
  // The close images come first, under names such as "img_close_hover".
  PutImages(out, close, u"close_");
  out.Decimal({u"nTypeClose"}, info.nTypeClose);
  out.Bool({u"bAutoTopClose"}, info.bAutoTopClose);
  out.Decimal({u"nTopClose"}, info.nTopClose);
  out.Decimal({u"nRightClose"}, info.nRightClose);
  out.Bool({u"bAutoTopDescClose"}, info.bAutoTopDescClose);
  out.Decimal({u"nTopDescClose"}, info.nTopDescClose);
  out.Decimal({u"nLeftDescClose"}, info.nLeftDescClose);
}
// Six close image lines plus seven of PutNewBannerClose's own, 13 in all.
constexpr size_t kNewBannerCloseLines = kImageLines + 7;

struct IconLines {
  using Record = THdImageInfo;
  static constexpr size_t kLines = kImageLines;
  // An icon is just the six image lines under plain names.
  static void Write(const Record& images, ResultLines& out) { PutImages(out, images, u""); }
};

// A banner record with the button images it points at.
struct BannerRecord : THdBannerInfo {
  // pBtnImages points at this record's own buttons, so the pointer and the member name the same
  // images that BannerLines writes.
  BannerRecord() { pBtnImages = &buttons; }
  // A copy would keep pBtnImages pointing at the source's buttons, so copying is forbidden.
  BannerRecord(const BannerRecord&) = delete;
  BannerRecord& operator=(const BannerRecord&) = delete;

  THdImageInfo buttons;
};

struct BannerLines {
  using Record = BannerRecord;
  static constexpr size_t kLines = kBannerLines;
  static void Write(const Record& banner, ResultLines& out) { PutBanner(out, banner, banner.buttons); }
};

// A new-banner record with the button and close images it points at.
struct NewBannerRecord : THdNewBannerInfo {
  NewBannerRecord() {
    // Both pointers point into this record, as in BannerRecord, and copying is forbidden for the
    // same reason.
    pBtnImages = &buttons;
    pCloseImages = &close;
  }
  NewBannerRecord(const NewBannerRecord&) = delete;
  NewBannerRecord& operator=(const NewBannerRecord&) = delete;

  THdImageInfo buttons;
  THdImageInfo close;
};

struct NewBannerLines {
  using Record = NewBannerRecord;
  // 20 banner lines plus 13 close lines, 33 in all.
  static constexpr size_t kLines = kBannerLines + kNewBannerCloseLines;
  static void Write(const Record& banner, ResultLines& out) {
    // The banner lines come first, with the same names and order as HD_GetBanner's, then the close
    // lines.
    PutBanner(out, banner, banner.buttons);
    PutNewBannerClose(out, banner, banner.close);
  }
};

struct FontLines {
  using Record = THdFontInfo;
  // Nine, one for each line Write appends.
  static constexpr size_t kLines = 9;
  static void Write(const Record& info, ResultLines& out) {
    out.Decimal({u"nNormalColor"}, info.nNormalColor);
    out.Decimal({u"nHoverColor"}, info.nHoverColor);
    out.Decimal({u"nDownColor"}, info.nDownColor);
    out.Decimal({u"nFontSize"}, info.nFontSize);
    // The style flags go out through Bool, e.g. "bBold=True", unlike the numeric flags of the PM
    // font list.
    out.Bool({u"bBold"}, info.bBold);
    out.Bool({u"bUnderline"}, info.bUnderline);
    out.Bool({u"bItalic"}, info.bItalic);
    out.Address({u"szFontName"}, info.szFontName);
    out.Decimal({u"nUnderlineType"}, info.nUnderlineType);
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
using zvxpp::THdPromParse;

// Every list request hands out a list, without an engine too; the texts of
// HD_GetText, HD_GetUrl and HD_GetStat share one slot, so each ends the text
// the last of them handed out.
extern "C" {

ZVXPP_API ZvxBool HD_LoadConfig(const ZvxChar* path, const ZvxList* list) { return HdFamily().Load(path, list); }

ZVXPP_API void HD_UnLoad(void) { HdFamily().Unload(); }

ZVXPP_API void HD_FreeList(ZvxList** list) {
  // Takes the lists from HD_GetIcon, HD_GetBanner, HD_GetNewBanner and HD_GetFontInfo.
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

ZVXPP_API ZvxBool HD_IsShowIcon(void) { return HdFamily().Ask<ZvxBool>(0, &THdPromParse::IsShowIcon); }

ZVXPP_API ZvxBool HD_IsShowBanner(void) { return HdFamily().Ask<ZvxBool>(0, &THdPromParse::IsShowBanner); }

ZVXPP_API ZvxBool HD_IsShowNewBanner(void) { return HdFamily().Ask<ZvxBool>(0, &THdPromParse::IsShowNewBanner); }

ZVXPP_API int32_t HD_GetCurrentPopWindowRound(int32_t nType) {
  // The default here is -1, not 0 as in the other Ask calls.
  return HdFamily().Ask<int32_t>(-1, &THdPromParse::GetCurrentPopWindowRound, nType);
}

ZVXPP_API int32_t HD_GetClickedState(int32_t nType) {
  return HdFamily().Ask<int32_t>(0, &THdPromParse::GetClickedState, nType);
}

ZVXPP_API void HD_GetIcon(ZvxList** list, int32_t flag4) {
  // The answer of List is dropped, since this export returns nothing.
  HdFamily().List<IconLines>(list, &THdPromParse::GetIcon, flag4);
}

ZVXPP_API void HD_GetBanner(ZvxList** list, int32_t flag4) {
  HdFamily().List<BannerLines>(list, &THdPromParse::GetBanner, flag4);
}

ZVXPP_API void HD_GetNewBanner(ZvxList** list, int32_t flag4) {
  HdFamily().List<NewBannerLines>(list, &THdPromParse::GetNewBanner, flag4);
}

ZVXPP_API ZvxBool HD_GetFontInfo(ZvxList** list, int32_t flag4, int32_t nType, int32_t dIndex) {
  // The one HD list request that returns an answer; nType and dIndex follow flag4 to GetFont in
  // that order.
  return HdFamily().List<FontLines>(list, &THdPromParse::GetFont, flag4, nType, dIndex);
}

ZVXPP_API const ZvxChar* HD_GetText(int32_t ch, int32_t flag4) {
  // ch then flag4 go to GetText in the host's order.
  return HdFamily().Text(&THdPromParse::FResultText, &THdPromParse::GetText, ch, flag4);
}

ZVXPP_API const ZvxChar* HD_GetUrl(int32_t nType) {
  return HdFamily().Text(&THdPromParse::FResultText, &THdPromParse::GetUrl, nType);
}

ZVXPP_API const ZvxChar* HD_GetStat(int32_t nType) {
  return HdFamily().Text(&THdPromParse::FResultText, &THdPromParse::GetStat, nType);
}

ZVXPP_API ZvxBool HD_WriteShowW(int32_t nType) { return HdFamily().Ask<ZvxBool>(0, &THdPromParse::WriteShowW, nType); }

ZVXPP_API ZvxBool HD_WriteClickedW(int32_t nType) {
  return HdFamily().Ask<ZvxBool>(0, &THdPromParse::WriteClickedW, nType);
}

ZVXPP_API ZvxBool HD_ReadShowR(int32_t nType) { return HdFamily().Ask<ZvxBool>(0, &THdPromParse::ReadShowR, nType); }

ZVXPP_API ZvxBool HD_ReadClickedR(int32_t nType) {
  return HdFamily().Ask<ZvxBool>(0, &THdPromParse::ReadClickedR, nType);
}

ZVXPP_API ZvxBool HD_WriteDeleteW(int32_t nType) {
  return HdFamily().Ask<ZvxBool>(0, &THdPromParse::WriteDeleteW, nType);
}

ZVXPP_API ZvxBool HD_WriteNewBannerCloseW(int32_t nType) {
  return HdFamily().Ask<ZvxBool>(0, &THdPromParse::WriteNewBannerCloseW, nType);
}

ZVXPP_API ZvxBool HD_ReadNewBannerCloseR(int32_t nType) {
  return HdFamily().Ask<ZvxBool>(0, &THdPromParse::ReadNewBannerCloseR, nType);
}

// Tell passes the text on with no answer to return; a NULL text becomes "".
ZVXPP_API void HD_WriteLog(const ZvxChar* text) { HdFamily().Tell(&THdPromParse::WriteLog, zvxpp::TextFromHost(text)); }

}  // extern "C"
