// The PM export family.
#include <string>

#include "base/no_destructor.h"
#include "base/utf.h"
#include "interface/boundary.h"
#include "interface/families.h"
#include "interface/host_description.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

Family<PmEngine>& PmFamily() {
  static NoDestructor<Family<PmEngine>> family;  // engines are freed by Unload
  return *family;
}

namespace {

PmEngine* Engine() { return PmFamily().engine.get(); }

// ---- result lines: decimal texts -------------------------------------------------
void WriteLines(const PmImageInfo& info, ResultLines& out) {
  out.Address({u"pData"}, info.data);
  out.Decimal({u"nLen"}, info.length);
  out.Decimal({u"nWidth"}, info.width);
  out.Decimal({u"nLeft"}, info.left);
  out.Decimal({u"nTop"}, info.top);
}

void WriteLines(const PmTextInfo& info, ResultLines& out) {
  out.Address({u"pText"}, info.text);
  out.Decimal({u"nLen"}, info.length);
  out.Decimal({u"nMaxWidth"}, info.max_width);
  out.Decimal({u"nLeft"}, info.left);
  out.Decimal({u"nTop"}, info.top);
  out.Decimal({u"nPos"}, info.position);
  out.Decimal({u"nAlign"}, info.align);
  out.Decimal({u"nOffset"}, info.offset);
}

void WriteLines(const PmFontInfo& info, ResultLines& out) {
  out.Decimal({u"nNormalColor"}, info.normal_color);
  out.Decimal({u"nHoverColor"}, info.hover_color);
  out.Decimal({u"nDownColor"}, info.down_color);
  out.Decimal({u"nFontSize"}, info.font_size);
  out.Decimal({u"nBold"}, info.bold);
  out.Decimal({u"nUnderline"}, info.underline);
  out.Decimal({u"nItalic"}, info.italic);
  out.Address({u"szFontName"}, info.font_name);
}

// The most lines a record writes.
constexpr size_t kMostLines = 8;

// Runs one record request on a fresh record; on success hands the host a
// new list of its lines. A false answer leaves the host's variable as it is.
template <class Record, class Request>
ZvxBool ListResult(ZvxList** list, Request&& request) {
  PmEngine* engine = Engine();
  if (engine == nullptr || list == nullptr) return 0;
  Record record;
  if (!request(*engine, record)) return 0;
  auto result = std::make_unique<ZvxList>();
  ResultLines out(*result, kMostLines);
  WriteLines(record, out);
  *list = result.release();  // the host owns it from here
  return 1;
}

// A text handed out by PM_GetUrl or PM_GetStat lives in the engine, in the
// export's own slot, until the next call of the same export or PM_UnLoad.
const ZvxChar* HandOutText(std::u16string& slot, std::u16string text) {
  slot = std::move(text);
  return slot.c_str();
}

const ZvxChar kEmptyText[1] = {0};

// A record request on the chosen need; false without an engine.
ZvxBool RecordRequest(bool (PmEngine::*request)(int32_t), int32_t type) noexcept {
  return Guarded<ZvxBool>(0, [&] {
    PmEngine* engine = Engine();
    return static_cast<ZvxBool>(engine != nullptr && (engine->*request)(type));
  });
}

}  // namespace
}  // namespace zvxpp

using zvxpp::Guarded;
using zvxpp::GuardedVoid;
using zvxpp::PmEngine;

extern "C" {

ZVXPP_API ZvxBool PM_LoadConfig(const ZvxChar* path, const ZvxList* list) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::PmFamily().Load(zvxpp::TextFromHost(path), [&] { return zvxpp::ReadHostDescription(list, zvxpp::EngineKind::kPm); });
  });
}

ZVXPP_API void PM_UnLoad(void) {
  GuardedVoid([] { zvxpp::PmFamily().Unload(); });
}

ZVXPP_API ZvxBool PM_IsShow(void) {
  return Guarded<ZvxBool>(0, [] {
    PmEngine* engine = zvxpp::Engine();
    return static_cast<ZvxBool>(engine != nullptr && engine->IsShow());
  });
}

ZVXPP_API ZvxBool PM_IsShowTip(void) {
  return Guarded<ZvxBool>(0, [] {
    PmEngine* engine = zvxpp::Engine();
    return static_cast<ZvxBool>(engine != nullptr && engine->IsShowTip());
  });
}

ZVXPP_API ZvxBool PM_GetImage(ZvxList** list, int32_t flag4, int32_t type) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::ListResult<zvxpp::PmImageInfo>(
        list, [&](PmEngine& engine, zvxpp::PmImageInfo& info) { return engine.GetImage(info, flag4, type); });
  });
}

ZVXPP_API ZvxBool PM_GetText(ZvxList** list, int32_t flag4, int32_t type) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::ListResult<zvxpp::PmTextInfo>(
        list, [&](PmEngine& engine, zvxpp::PmTextInfo& info) { return engine.GetText(info, flag4, type); });
  });
}

ZVXPP_API ZvxBool PM_GetFont(ZvxList** list, int32_t flag4, int32_t type) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::ListResult<zvxpp::PmFontInfo>(
        list, [&](PmEngine& engine, zvxpp::PmFontInfo& info) { return engine.GetFont(info, flag4, type); });
  });
}

ZVXPP_API void PM_FreeList(ZvxList** list) {
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

ZVXPP_API int32_t PM_GetPromSwitch(int32_t type) {
  return Guarded<int32_t>(0, [&] {
    PmEngine* engine = zvxpp::Engine();
    return engine == nullptr ? 0 : engine->GetPromSwitch(type);
  });
}

ZVXPP_API const ZvxChar* PM_GetUrl(int32_t type) {
  return Guarded<const ZvxChar*>(zvxpp::kEmptyText, [&] {
    PmEngine* engine = zvxpp::Engine();
    if (engine == nullptr) return zvxpp::kEmptyText;
    return zvxpp::HandOutText(engine->url_text_, engine->GetUrl(type));
  });
}

ZVXPP_API const ZvxChar* PM_GetStat(int32_t type) {
  return Guarded<const ZvxChar*>(zvxpp::kEmptyText, [&] {
    PmEngine* engine = zvxpp::Engine();
    if (engine == nullptr) return zvxpp::kEmptyText;
    return zvxpp::HandOutText(engine->stat_text_, engine->GetStat(type));
  });
}

ZVXPP_API ZvxBool PM_WriteShowW(int32_t type) { return zvxpp::RecordRequest(&PmEngine::WriteShowW, type); }

ZVXPP_API ZvxBool PM_WriteClickedW(int32_t type) {
  return zvxpp::RecordRequest(&PmEngine::WriteClickedW, type);
}

ZVXPP_API ZvxBool PM_ReadShowR(int32_t type) { return zvxpp::RecordRequest(&PmEngine::ReadShowR, type); }

ZVXPP_API ZvxBool PM_ReadClickedR(int32_t type) {
  return zvxpp::RecordRequest(&PmEngine::ReadClickedR, type);
}

ZVXPP_API ZvxBool PM_WriteDeleteW(int32_t type) {
  return zvxpp::RecordRequest(&PmEngine::WriteDeleteW, type);
}

ZVXPP_API ZvxBool PM_WriteMiniTipCloseW(int32_t type) {
  return zvxpp::RecordRequest(&PmEngine::WriteMiniTipCloseW, type);
}

}  // extern "C"
