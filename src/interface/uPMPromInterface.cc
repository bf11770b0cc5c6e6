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
std::u16string Decimal(int64_t value) { return AsciiToUtf16(std::to_string(value)); }
std::u16string Address(const void* address) { return Decimal(reinterpret_cast<intptr_t>(address)); }

void WriteLines(const TPMImageInfo& info, NameValueList& list) {
  SetValue(list, u"pData", Address(info.pData));
  SetValue(list, u"nLen", Decimal(info.nLen));
  SetValue(list, u"nWidth", Decimal(info.nWidth));
  SetValue(list, u"nLeft", Decimal(info.nLeft));
  SetValue(list, u"nTop", Decimal(info.nTop));
}

void WriteLines(const TPMTextInfo& info, NameValueList& list) {
  SetValue(list, u"pText", Address(info.pText));
  SetValue(list, u"nLen", Decimal(info.nLen));
  SetValue(list, u"nMaxWidth", Decimal(info.nMaxWidth));
  SetValue(list, u"nLeft", Decimal(info.nLeft));
  SetValue(list, u"nTop", Decimal(info.nTop));
  SetValue(list, u"nPos", Decimal(info.nPos));
  SetValue(list, u"nAlign", Decimal(info.nAlign));
  SetValue(list, u"nOffset", Decimal(info.nOffset));
}

void WriteLines(const TPMFontInfo& info, NameValueList& list) {
  SetValue(list, u"nNormalColor", Decimal(info.nNormalColor));
  SetValue(list, u"nHoverColor", Decimal(info.nHoverColor));
  SetValue(list, u"nDownColor", Decimal(info.nDownColor));
  SetValue(list, u"nFontSize", Decimal(info.nFontSize));
  SetValue(list, u"nBold", Decimal(info.nBold));
  SetValue(list, u"nUnderline", Decimal(info.nUnderline));
  SetValue(list, u"nItalic", Decimal(info.nItalic));
  SetValue(list, u"szFontName", Address(info.szFontName));
}

// Runs one record request on a fresh record; on success hands the host a
// new list of its lines. A false answer leaves the host's variable as it is.
template <class Record, class Request>
ZvxBool ListResult(ZvxList** list, Request&& request) {
  TPMPromParse* engine = Engine();
  if (engine == nullptr || list == nullptr) return 0;
  Record record;
  if (!request(*engine, record)) return 0;
  auto result = std::make_unique<ZvxList>();
  WriteLines(record, *result);
  *list = result.release();  // the host owns it from here
  return 1;
}

// Texts handed out by PM_GetUrl and PM_GetStat live in the engine until the
// next such call or PM_UnLoad.
const ZvxChar* HandOutText(TPMPromParse& engine, std::u16string text) {
  engine.F_HostText = std::move(text);
  return engine.F_HostText.c_str();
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
    return zvxpp::HandOutText(*engine, engine->GetUrl(nType));
  });
}

ZVXPP_API const ZvxChar* PM_GetStat(int32_t nType) {
  return Guarded<const ZvxChar*>(zvxpp::kEmptyText, [&] {
    TPMPromParse* engine = zvxpp::Engine();
    if (engine == nullptr) return zvxpp::kEmptyText;
    return zvxpp::HandOutText(*engine, engine->GetStat(nType));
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
