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

std::u16string Decimal(int64_t value) { return AsciiToUtf16(std::to_string(value)); }

void PutNumber(ZvxList& list, std::u16string_view name, int32_t value) { SetValue(list, name, Decimal(value)); }
void PutColour(ZvxList& list, std::u16string_view name, uint32_t value) { SetValue(list, name, Decimal(value)); }
void PutBool(ZvxList& list, std::u16string_view name, bool value) { SetValue(list, name, value ? u"True" : u"False"); }
void PutAddress(ZvxList& list, std::u16string_view name, const void* address) {
  SetValue(list, name, Decimal(static_cast<int64_t>(reinterpret_cast<intptr_t>(address))));
}

// "len_<infix>normal", "img_<infix>normal", ... hover, press.
void PutImages(ZvxList& list, const THdImageInfo& images, std::u16string_view infix) {
  const std::u16string in(infix);
  PutNumber(list, u"len_" + in + u"normal", images.len_normal);
  PutAddress(list, u"img_" + in + u"normal", images.img_normal);
  PutNumber(list, u"len_" + in + u"hover", images.len_hover);
  PutAddress(list, u"img_" + in + u"hover", images.img_hover);
  PutNumber(list, u"len_" + in + u"press", images.len_press);
  PutAddress(list, u"img_" + in + u"press", images.img_press);
}

void PutBanner(ZvxList& list, const THdBannerInfo& info, const THdImageInfo& buttons) {
  PutNumber(list, u"len_bg", info.len_bg);
  PutAddress(list, u"img_bg", info.img_bg);
  PutNumber(list, u"nLeftC", info.nLeftC);
  PutNumber(list, u"nRightC", info.nRightC);
  PutNumber(list, u"nType", info.nType);
  PutBool(list, u"bAutoTop", info.bAutoTop);
  PutNumber(list, u"nTop", info.nTop);
  PutNumber(list, u"nRight", info.nRight);
  PutBool(list, u"bShowEnterCode", info.bShowEnterCode);
  PutNumber(list, u"nTop2", info.nTop2);
  PutImages(list, buttons, u"");
  PutNumber(list, u"nLeftS", info.nLeftS);
  PutBool(list, u"bAutoTopS", info.bAutoTopS);
  PutNumber(list, u"nTopT", info.nTopT);
  PutNumber(list, u"nTopD", info.nTopD);
}

void PutNewBannerClose(ZvxList& list, const THdNewBannerInfo& info, const THdImageInfo& close) {
  PutImages(list, close, u"close_");
  PutNumber(list, u"nTypeClose", info.nTypeClose);
  PutBool(list, u"bAutoTopClose", info.bAutoTopClose);
  PutNumber(list, u"nTopClose", info.nTopClose);
  PutNumber(list, u"nRightClose", info.nRightClose);
  PutBool(list, u"bAutoTopDescClose", info.bAutoTopDescClose);
  PutNumber(list, u"nTopDescClose", info.nTopDescClose);
  PutNumber(list, u"nLeftDescClose", info.nLeftDescClose);
}

void PutFont(ZvxList& list, const THdFontInfo& info) {
  PutColour(list, u"nNormalColor", info.nNormalColor);
  PutColour(list, u"nHoverColor", info.nHoverColor);
  PutColour(list, u"nDownColor", info.nDownColor);
  PutNumber(list, u"nFontSize", info.nFontSize);
  PutBool(list, u"bBold", info.bBold);
  PutBool(list, u"bUnderline", info.bUnderline);
  PutBool(list, u"bItalic", info.bItalic);
  PutAddress(list, u"szFontName", info.szFontName);
  PutNumber(list, u"nUnderlineType", info.nUnderlineType);
}

// A new list in the host's variable (when it gave one), filled by `write`.
template <class Write>
void HandOutList(ZvxList** variable, Write&& write) {
  if (variable == nullptr) return;
  auto list = std::make_unique<ZvxList>();
  write(*list);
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
    zvxpp::HandOutList(list, [&](ZvxList& out) { zvxpp::PutImages(out, info, u""); });
  });
}

ZVXPP_API void HD_GetBanner(ZvxList** list, int32_t flag4) {
  GuardedVoid([&] {
    zvxpp::THdImageInfo buttons;
    zvxpp::THdBannerInfo info;
    info.pBtnImages = &buttons;
    if (THdPromParse* engine = zvxpp::Engine()) engine->GetBanner(info, flag4);
    zvxpp::HandOutList(list, [&](ZvxList& out) { zvxpp::PutBanner(out, info, buttons); });
  });
}

ZVXPP_API void HD_GetNewBanner(ZvxList** list, int32_t flag4) {
  GuardedVoid([&] {
    zvxpp::THdImageInfo buttons, close;
    zvxpp::THdNewBannerInfo info;
    info.pBtnImages = &buttons;
    info.pCloseImages = &close;
    if (THdPromParse* engine = zvxpp::Engine()) engine->GetNewBanner(info, flag4);
    zvxpp::HandOutList(list, [&](ZvxList& out) {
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
    zvxpp::HandOutList(list, [&](ZvxList& out) { zvxpp::PutFont(out, info); });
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
