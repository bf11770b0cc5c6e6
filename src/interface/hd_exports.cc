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

Family<HdEngine>& HdFamily() {
  static NoDestructor<Family<HdEngine>> family;  // engines are freed by Unload
  return *family;
}

namespace {

HdEngine* Engine() { return HdFamily().engine.get(); }

// ---- result lines -----------------------------------------------------------------

// "len_<infix>normal", "img_<infix>normal", ... hover, press.
void PutImages(ResultLines& out, const HdImageInfo& images, std::u16string_view infix) {
  out.Decimal({u"len_", infix, u"normal"}, images.len_normal);
  out.Address({u"img_", infix, u"normal"}, images.img_normal);
  out.Decimal({u"len_", infix, u"hover"}, images.len_hover);
  out.Address({u"img_", infix, u"hover"}, images.img_hover);
  out.Decimal({u"len_", infix, u"press"}, images.len_press);
  out.Address({u"img_", infix, u"press"}, images.img_press);
}
constexpr size_t kImageLines = 6;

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
constexpr size_t kNewBannerCloseLines = kImageLines + 7;

void PutFont(ResultLines& out, const HdFontInfo& info) {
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
  HdEngine* engine = Engine();
  if (engine == nullptr) return kEmpty;
  engine->result_text_ = ask(*engine);
  return engine->result_text_.c_str();
}

// The engine's answer to a query, or `failure` without an engine.
template <class Result, class Ask>
Result AskEngine(Result failure, Ask&& ask) {
  return Guarded<Result>(failure, [&]() -> Result {
    HdEngine* engine = Engine();
    return engine ? static_cast<Result>(ask(*engine)) : failure;
  });
}

}  // namespace
}  // namespace zvxpp

using zvxpp::AskEngine;
using zvxpp::Guarded;
using zvxpp::GuardedVoid;
using zvxpp::HdEngine;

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
  return AskEngine<ZvxBool>(0, [](HdEngine& e) { return e.IsShowIcon(); });
}

ZVXPP_API ZvxBool HD_IsShowBanner(void) {
  return AskEngine<ZvxBool>(0, [](HdEngine& e) { return e.IsShowBanner(); });
}

ZVXPP_API ZvxBool HD_IsShowNewBanner(void) {
  return AskEngine<ZvxBool>(0, [](HdEngine& e) { return e.IsShowNewBanner(); });
}

ZVXPP_API int32_t HD_GetCurrentPopWindowRound(int32_t type) {
  return AskEngine<int32_t>(-1, [&](HdEngine& e) { return e.GetCurrentPopWindowRound(type); });
}

ZVXPP_API int32_t HD_GetClickedState(int32_t type) {
  return AskEngine<int32_t>(0, [&](HdEngine& e) { return e.GetClickedState(type); });
}

ZVXPP_API void HD_GetIcon(ZvxList** list, int32_t flag4) {
  GuardedVoid([&] {
    zvxpp::HdImageInfo info;
    if (HdEngine* engine = zvxpp::Engine()) engine->GetIcon(info, flag4);
    zvxpp::HandOutList(list, zvxpp::kImageLines, [&](zvxpp::ResultLines& out) { zvxpp::PutImages(out, info, u""); });
  });
}

ZVXPP_API void HD_GetBanner(ZvxList** list, int32_t flag4) {
  GuardedVoid([&] {
    zvxpp::HdImageInfo buttons;
    zvxpp::HdBannerInfo info;
    info.button_images = &buttons;
    if (HdEngine* engine = zvxpp::Engine()) engine->GetBanner(info, flag4);
    zvxpp::HandOutList(list, zvxpp::kBannerLines, [&](zvxpp::ResultLines& out) { zvxpp::PutBanner(out, info, buttons); });
  });
}

ZVXPP_API void HD_GetNewBanner(ZvxList** list, int32_t flag4) {
  GuardedVoid([&] {
    zvxpp::HdImageInfo buttons, close;
    zvxpp::HdNewBannerInfo info;
    info.button_images = &buttons;
    info.close_images = &close;
    if (HdEngine* engine = zvxpp::Engine()) engine->GetNewBanner(info, flag4);
    zvxpp::HandOutList(list, zvxpp::kBannerLines + zvxpp::kNewBannerCloseLines, [&](zvxpp::ResultLines& out) {
      zvxpp::PutBanner(out, info, buttons);
      zvxpp::PutNewBannerClose(out, info, close);
    });
  });
}

ZVXPP_API ZvxBool HD_GetFontInfo(ZvxList** list, int32_t flag4, int32_t type, int32_t index) {
  return Guarded<ZvxBool>(0, [&]() -> ZvxBool {
    zvxpp::HdFontInfo info;
    HdEngine* engine = zvxpp::Engine();
    const bool found = engine != nullptr && engine->GetFont(info, flag4, type, index);
    zvxpp::HandOutList(list, zvxpp::kFontLines, [&](zvxpp::ResultLines& out) { zvxpp::PutFont(out, info); });
    return found ? 1 : 0;
  });
}

ZVXPP_API const ZvxChar* HD_GetText(int32_t ch, int32_t flag4) {
  return Guarded<const ZvxChar*>(u"", [&] {
    return zvxpp::HandOutText([&](HdEngine& e) { return e.GetText(ch, flag4); });
  });
}

ZVXPP_API const ZvxChar* HD_GetUrl(int32_t type) {
  return Guarded<const ZvxChar*>(u"", [&] {
    return zvxpp::HandOutText([&](HdEngine& e) { return e.GetUrl(type); });
  });
}

ZVXPP_API const ZvxChar* HD_GetStat(int32_t type) {
  return Guarded<const ZvxChar*>(u"", [&] {
    return zvxpp::HandOutText([&](HdEngine& e) { return e.GetStat(type); });
  });
}

ZVXPP_API ZvxBool HD_WriteShowW(int32_t type) {
  return AskEngine<ZvxBool>(0, [&](HdEngine& e) { return e.WriteShowW(type); });
}

ZVXPP_API ZvxBool HD_WriteClickedW(int32_t type) {
  return AskEngine<ZvxBool>(0, [&](HdEngine& e) { return e.WriteClickedW(type); });
}

ZVXPP_API ZvxBool HD_ReadShowR(int32_t type) {
  return AskEngine<ZvxBool>(0, [&](HdEngine& e) { return e.ReadShowR(type); });
}

ZVXPP_API ZvxBool HD_ReadClickedR(int32_t type) {
  return AskEngine<ZvxBool>(0, [&](HdEngine& e) { return e.ReadClickedR(type); });
}

ZVXPP_API ZvxBool HD_WriteDeleteW(int32_t type) {
  return AskEngine<ZvxBool>(0, [&](HdEngine& e) { return e.WriteDeleteW(type); });
}

ZVXPP_API ZvxBool HD_WriteNewBannerCloseW(int32_t type) {
  return AskEngine<ZvxBool>(0, [&](HdEngine& e) { return e.WriteNewBannerCloseW(type); });
}

ZVXPP_API ZvxBool HD_ReadNewBannerCloseR(int32_t type) {
  return AskEngine<ZvxBool>(0, [&](HdEngine& e) { return e.ReadNewBannerCloseR(type); });
}

ZVXPP_API void HD_WriteLog(const ZvxChar* text) {
  GuardedVoid([&] {
    auto& family = zvxpp::HdFamily();
    if (family.engine) family.engine->WriteLog(zvxpp::TextFromHost(text));
  });
}

}  // extern "C"
