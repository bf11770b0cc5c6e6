// The HD export family.
#include <cstdint>
#include <string>
#include <memory>

#include "base/no_destructor.h"
#include "base/utf.h"
#include "interface/boundary.h"
#include "interface/families.h"
#include "interface/host_description.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

Family<THdPromParse>& HdFamily() {
  static NoDestructor<Family<THdPromParse>> family;  // engines are freed by Unload
  return *family;
}

namespace {

THdPromParse* Engine() { return HdFamily().engine.get(); }

// ---- result lines -----------------------------------------------------------------

// "len_<infix>normal", "img_<infix>normal", ... hover, press.
void PutImages(ResultLines& out, const THdImageInfo& images, std::u16string_view infix) {
  out.Decimal({u"len_", infix, u"normal"}, images.len_normal);
  out.Address({u"img_", infix, u"normal"}, images.img_normal);
  out.Decimal({u"len_", infix, u"hover"}, images.len_hover);
  out.Address({u"img_", infix, u"hover"}, images.img_hover);
  out.Decimal({u"len_", infix, u"press"}, images.len_press);
  out.Address({u"img_", infix, u"press"}, images.img_press);
}
constexpr size_t kImageLines = 6;

void PutBanner(ResultLines& out, const THdBannerInfo& info, const THdImageInfo& buttons) {
  out.Decimal({u"len_bg"}, info.len_bg);
  out.Address({u"img_bg"}, info.img_bg);
  out.Decimal({u"nLeftC"}, info.nLeftC);
  out.Decimal({u"nRightC"}, info.nRightC);
  out.Decimal({u"nType"}, info.nType);
  out.Bool({u"bAutoTop"}, info.bAutoTop);
  out.Decimal({u"nTop"}, info.nTop);
  out.Decimal({u"nRight"}, info.nRight);
  out.Bool({u"bShowEnterCode"}, info.bShowEnterCode);
  out.Decimal({u"nTop2"}, info.nTop2);
  PutImages(out, buttons, u"");
  out.Decimal({u"nLeftS"}, info.nLeftS);
  out.Bool({u"bAutoTopS"}, info.bAutoTopS);
  out.Decimal({u"nTopT"}, info.nTopT);
  out.Decimal({u"nTopD"}, info.nTopD);
}
constexpr size_t kBannerLines = 14 + kImageLines;

void PutNewBannerClose(ResultLines& out, const THdNewBannerInfo& info, const THdImageInfo& close) {
  PutImages(out, close, u"close_");
  out.Decimal({u"nTypeClose"}, info.nTypeClose);
  out.Bool({u"bAutoTopClose"}, info.bAutoTopClose);
  out.Decimal({u"nTopClose"}, info.nTopClose);
  out.Decimal({u"nRightClose"}, info.nRightClose);
  out.Bool({u"bAutoTopDescClose"}, info.bAutoTopDescClose);
  out.Decimal({u"nTopDescClose"}, info.nTopDescClose);
  out.Decimal({u"nLeftDescClose"}, info.nLeftDescClose);
}
constexpr size_t kNewBannerCloseLines = kImageLines + 7;

void PutFont(ResultLines& out, const THdFontInfo& info) {
  out.Decimal({u"nNormalColor"}, info.nNormalColor);
  out.Decimal({u"nHoverColor"}, info.nHoverColor);
  out.Decimal({u"nDownColor"}, info.nDownColor);
  out.Decimal({u"nFontSize"}, info.nFontSize);
  out.Bool({u"bBold"}, info.bBold);
  out.Bool({u"bUnderline"}, info.bUnderline);
  out.Bool({u"bItalic"}, info.bItalic);
  out.Address({u"szFontName"}, info.szFontName);
  out.Decimal({u"nUnderlineType"}, info.nUnderlineType);
}
constexpr size_t kFontLines = 9;

// A new list of `lines` lines in the host's variable (when it gave one),
// filled by `write`.
template <class Write>
void HandOutList(ZvxList** variable, size_t lines, Write&& write) {
  if (variable == nullptr) return;
  auto list = std::make_unique<ZvxList>();
  ResultLines out(*list, lines);
  write(out);
  *variable = list.release();
}

// The engine's answer kept in the engine until the next text request, or
// the constant empty text without an engine.
template <class Ask>
const ZvxChar* HandOutText(Ask&& ask) {
  static constexpr ZvxChar kEmpty[1] = {0};
  THdPromParse* engine = Engine();
  if (engine == nullptr) return kEmpty;
  engine->FResultText = ask(*engine);
  return engine->FResultText.c_str();
}

// The engine's answer to a query, or `failure` without an engine.
template <class Result, class Ask>
Result AskEngine(Result failure, Ask&& ask) {
  return Guarded<Result>(failure, [&]() -> Result {
    THdPromParse* engine = Engine();
    return engine ? static_cast<Result>(ask(*engine)) : failure;
  });
}

}  // namespace
}  // namespace zvxpp

using zvxpp::AskEngine;
using zvxpp::Guarded;
using zvxpp::GuardedVoid;
using zvxpp::THdPromParse;

extern "C" {

ZVXPP_API ZvxBool HD_LoadConfig(const ZvxChar* path, const ZvxList* list) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::HdFamily().Load(zvxpp::TextFromHost(path),
                                  [&] { return zvxpp::ReadHostDescription(list, zvxpp::EngineKind::kHd); });
  });
}

ZVXPP_API void HD_UnLoad(void) {
  GuardedVoid([] { zvxpp::HdFamily().Unload(); });
}

ZVXPP_API void HD_FreeList(ZvxList** list) {
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

ZVXPP_API ZvxBool HD_IsShowIcon(void) {
  return AskEngine<ZvxBool>(0, [](THdPromParse& e) { return e.IsShowIcon(); });
}

ZVXPP_API ZvxBool HD_IsShowBanner(void) {
  return AskEngine<ZvxBool>(0, [](THdPromParse& e) { return e.IsShowBanner(); });
}

ZVXPP_API ZvxBool HD_IsShowNewBanner(void) {
  return AskEngine<ZvxBool>(0, [](THdPromParse& e) { return e.IsShowNewBanner(); });
}

ZVXPP_API int32_t HD_GetCurrentPopWindowRound(int32_t nType) {
  return AskEngine<int32_t>(-1, [&](THdPromParse& e) { return e.GetCurrentPopWindowRound(nType); });
}

ZVXPP_API int32_t HD_GetClickedState(int32_t nType) {
  return AskEngine<int32_t>(0, [&](THdPromParse& e) { return e.GetClickedState(nType); });
}

ZVXPP_API void HD_GetIcon(ZvxList** list, int32_t flag4) {
  GuardedVoid([&] {
    zvxpp::THdImageInfo info;
    if (THdPromParse* engine = zvxpp::Engine()) engine->GetIcon(info, flag4);
    zvxpp::HandOutList(list, zvxpp::kImageLines, [&](zvxpp::ResultLines& out) { zvxpp::PutImages(out, info, u""); });
  });
}

ZVXPP_API void HD_GetBanner(ZvxList** list, int32_t flag4) {
  GuardedVoid([&] {
    zvxpp::THdImageInfo buttons;
    zvxpp::THdBannerInfo info;
    info.pBtnImages = &buttons;
    if (THdPromParse* engine = zvxpp::Engine()) engine->GetBanner(info, flag4);
    zvxpp::HandOutList(list, zvxpp::kBannerLines, [&](zvxpp::ResultLines& out) { zvxpp::PutBanner(out, info, buttons); });
  });
}

ZVXPP_API void HD_GetNewBanner(ZvxList** list, int32_t flag4) {
  GuardedVoid([&] {
    zvxpp::THdImageInfo buttons, close;
    zvxpp::THdNewBannerInfo info;
    info.pBtnImages = &buttons;
    info.pCloseImages = &close;
    if (THdPromParse* engine = zvxpp::Engine()) engine->GetNewBanner(info, flag4);
    zvxpp::HandOutList(list, zvxpp::kBannerLines + zvxpp::kNewBannerCloseLines, [&](zvxpp::ResultLines& out) {
      zvxpp::PutBanner(out, info, buttons);
      zvxpp::PutNewBannerClose(out, info, close);
    });
  });
}

ZVXPP_API ZvxBool HD_GetFontInfo(ZvxList** list, int32_t flag4, int32_t nType, int32_t dIndex) {
  return Guarded<ZvxBool>(0, [&]() -> ZvxBool {
    zvxpp::THdFontInfo info;
    THdPromParse* engine = zvxpp::Engine();
    const bool found = engine != nullptr && engine->GetFont(info, flag4, nType, dIndex);
    zvxpp::HandOutList(list, zvxpp::kFontLines, [&](zvxpp::ResultLines& out) { zvxpp::PutFont(out, info); });
    return found ? 1 : 0;
  });
}

ZVXPP_API const ZvxChar* HD_GetText(int32_t ch, int32_t flag4) {
  return Guarded<const ZvxChar*>(u"", [&] {
    return zvxpp::HandOutText([&](THdPromParse& e) { return e.GetText(ch, flag4); });
  });
}

ZVXPP_API const ZvxChar* HD_GetUrl(int32_t nType) {
  return Guarded<const ZvxChar*>(u"", [&] {
    return zvxpp::HandOutText([&](THdPromParse& e) { return e.GetUrl(nType); });
  });
}

ZVXPP_API const ZvxChar* HD_GetStat(int32_t nType) {
  return Guarded<const ZvxChar*>(u"", [&] {
    return zvxpp::HandOutText([&](THdPromParse& e) { return e.GetStat(nType); });
  });
}

ZVXPP_API ZvxBool HD_WriteShowW(int32_t nType) {
  return AskEngine<ZvxBool>(0, [&](THdPromParse& e) { return e.WriteShowW(nType); });
}

ZVXPP_API ZvxBool HD_WriteClickedW(int32_t nType) {
  return AskEngine<ZvxBool>(0, [&](THdPromParse& e) { return e.WriteClickedW(nType); });
}

ZVXPP_API ZvxBool HD_ReadShowR(int32_t nType) {
  return AskEngine<ZvxBool>(0, [&](THdPromParse& e) { return e.ReadShowR(nType); });
}

ZVXPP_API ZvxBool HD_ReadClickedR(int32_t nType) {
  return AskEngine<ZvxBool>(0, [&](THdPromParse& e) { return e.ReadClickedR(nType); });
}

ZVXPP_API ZvxBool HD_WriteDeleteW(int32_t nType) {
  return AskEngine<ZvxBool>(0, [&](THdPromParse& e) { return e.WriteDeleteW(nType); });
}

ZVXPP_API ZvxBool HD_WriteNewBannerCloseW(int32_t nType) {
  return AskEngine<ZvxBool>(0, [&](THdPromParse& e) { return e.WriteNewBannerCloseW(nType); });
}

ZVXPP_API ZvxBool HD_ReadNewBannerCloseR(int32_t nType) {
  return AskEngine<ZvxBool>(0, [&](THdPromParse& e) { return e.ReadNewBannerCloseR(nType); });
}

ZVXPP_API void HD_WriteLog(const ZvxChar* text) {
  GuardedVoid([&] {
    auto& family = zvxpp::HdFamily();
    if (family.engine) family.engine->WriteLog(zvxpp::TextFromHost(text));
  });
}

}  // extern "C"
