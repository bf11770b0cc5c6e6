// The PM export family.
#include <string>

#include "base/no_destructor.h"
#include "base/utf.h"
#include "interface/boundary.h"
#include "interface/families.h"
#include "interface/host_description.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

Family<TPMPromParse>& PmFamily() {
  static NoDestructor<Family<TPMPromParse>> family;  // engines are freed by Unload
  return *family;
}

namespace {

TPMPromParse* Engine() { return PmFamily().engine.get(); }

// ---- result lines: decimal texts -------------------------------------------------
void WriteLines(const TPMImageInfo& info, ResultLines& out) {
  out.Address({u"pData"}, info.pData);
  out.Decimal({u"nLen"}, info.nLen);
  out.Decimal({u"nWidth"}, info.nWidth);
  out.Decimal({u"nLeft"}, info.nLeft);
  out.Decimal({u"nTop"}, info.nTop);
}

void WriteLines(const TPMTextInfo& info, ResultLines& out) {
  out.Address({u"pText"}, info.pText);
  out.Decimal({u"nLen"}, info.nLen);
  out.Decimal({u"nMaxWidth"}, info.nMaxWidth);
  out.Decimal({u"nLeft"}, info.nLeft);
  out.Decimal({u"nTop"}, info.nTop);
  out.Decimal({u"nPos"}, info.nPos);
  out.Decimal({u"nAlign"}, info.nAlign);
  out.Decimal({u"nOffset"}, info.nOffset);
}

void WriteLines(const TPMFontInfo& info, ResultLines& out) {
  out.Decimal({u"nNormalColor"}, info.nNormalColor);
  out.Decimal({u"nHoverColor"}, info.nHoverColor);
  out.Decimal({u"nDownColor"}, info.nDownColor);
  out.Decimal({u"nFontSize"}, info.nFontSize);
  out.Decimal({u"nBold"}, info.nBold);
  out.Decimal({u"nUnderline"}, info.nUnderline);
  out.Decimal({u"nItalic"}, info.nItalic);
  out.Address({u"szFontName"}, info.szFontName);
}

// The most lines a record writes.
constexpr size_t kMostLines = 8;

// Runs one record request on a fresh record; on success hands the host a
// new list of its lines. A false answer leaves the host's variable as it is.
template <class Record, class Request>
ZvxBool ListResult(ZvxList** list, Request&& request) {
  TPMPromParse* engine = Engine();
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
ZvxBool RecordRequest(bool (TPMPromParse::*request)(int32_t), int32_t nType) noexcept {
  return Guarded<ZvxBool>(0, [&] {
    TPMPromParse* engine = Engine();
    return static_cast<ZvxBool>(engine != nullptr && (engine->*request)(nType));
  });
}

}  // namespace
}  // namespace zvxpp

using zvxpp::Guarded;
using zvxpp::GuardedVoid;
using zvxpp::TPMPromParse;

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
    TPMPromParse* engine = zvxpp::Engine();
    return static_cast<ZvxBool>(engine != nullptr && engine->IsShow());
  });
}

ZVXPP_API ZvxBool PM_IsShowTip(void) {
  return Guarded<ZvxBool>(0, [] {
    TPMPromParse* engine = zvxpp::Engine();
    return static_cast<ZvxBool>(engine != nullptr && engine->IsShowTip());
  });
}

ZVXPP_API ZvxBool PM_GetImage(ZvxList** list, int32_t flag4, int32_t nType) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::ListResult<zvxpp::TPMImageInfo>(
        list, [&](TPMPromParse& engine, zvxpp::TPMImageInfo& info) { return engine.GetImage(info, flag4, nType); });
  });
}

ZVXPP_API ZvxBool PM_GetText(ZvxList** list, int32_t flag4, int32_t nType) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::ListResult<zvxpp::TPMTextInfo>(
        list, [&](TPMPromParse& engine, zvxpp::TPMTextInfo& info) { return engine.GetText(info, flag4, nType); });
  });
}

ZVXPP_API ZvxBool PM_GetFont(ZvxList** list, int32_t flag4, int32_t nType) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::ListResult<zvxpp::TPMFontInfo>(
        list, [&](TPMPromParse& engine, zvxpp::TPMFontInfo& info) { return engine.GetFont(info, flag4, nType); });
  });
}

ZVXPP_API void PM_FreeList(ZvxList** list) {
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

ZVXPP_API int32_t PM_GetPromSwitch(int32_t nType) {
  return Guarded<int32_t>(0, [&] {
    TPMPromParse* engine = zvxpp::Engine();
    return engine == nullptr ? 0 : engine->GetPromSwitch(nType);
  });
}

ZVXPP_API const ZvxChar* PM_GetUrl(int32_t nType) {
  return Guarded<const ZvxChar*>(zvxpp::kEmptyText, [&] {
    TPMPromParse* engine = zvxpp::Engine();
    if (engine == nullptr) return zvxpp::kEmptyText;
    return zvxpp::HandOutText(engine->F_UrlText, engine->GetUrl(nType));
  });
}

ZVXPP_API const ZvxChar* PM_GetStat(int32_t nType) {
  return Guarded<const ZvxChar*>(zvxpp::kEmptyText, [&] {
    TPMPromParse* engine = zvxpp::Engine();
    if (engine == nullptr) return zvxpp::kEmptyText;
    return zvxpp::HandOutText(engine->F_StatText, engine->GetStat(nType));
  });
}

ZVXPP_API ZvxBool PM_WriteShowW(int32_t nType) { return zvxpp::RecordRequest(&TPMPromParse::WriteShowW, nType); }

ZVXPP_API ZvxBool PM_WriteClickedW(int32_t nType) {
  return zvxpp::RecordRequest(&TPMPromParse::WriteClickedW, nType);
}

ZVXPP_API ZvxBool PM_ReadShowR(int32_t nType) { return zvxpp::RecordRequest(&TPMPromParse::ReadShowR, nType); }

ZVXPP_API ZvxBool PM_ReadClickedR(int32_t nType) {
  return zvxpp::RecordRequest(&TPMPromParse::ReadClickedR, nType);
}

ZVXPP_API ZvxBool PM_WriteDeleteW(int32_t nType) {
  return zvxpp::RecordRequest(&TPMPromParse::WriteDeleteW, nType);
}

ZVXPP_API ZvxBool PM_WriteMiniTipCloseW(int32_t nType) {
  return zvxpp::RecordRequest(&TPMPromParse::WriteMiniTipCloseW, nType);
}

}  // extern "C"
