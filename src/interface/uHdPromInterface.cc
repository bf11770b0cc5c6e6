// The HD export family.
#include "base/no_destructor.h"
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

// A text member that is not an address is the list line's own text.
std::u16string TextOrLine(const std::optional<std::u16string>& text, const ZvxList* list,
                          std::u16string_view name) {
  if (text) return *text;
  return list == nullptr ? std::u16string() : std::u16string(ValueOf(*list, name));
}

THdProductInfo HdInfoFrom(const HostDescription& description, const ZvxList* list) {
  THdProductInfo info;
  info.nPt = static_cast<uint8_t>(description.nPt & 0xFF);
  info.nLicense = description.nLicense;
  info.nTrialDay = description.nTrialDay;
  info.nUsr = description.nUsr;
  info.sInsur = TextOrLine(description.sInsur, list, u"sInsur");
  info.sLan = TextOrLine(description.sLan, list, u"sLan");
  info.sVersion = TextOrLine(description.sVersion, list, u"sVersion");
  return info;
}

}  // namespace
}  // namespace zvxpp

using zvxpp::Guarded;
using zvxpp::GuardedVoid;

extern "C" {

ZVXPP_API ZvxBool HD_LoadConfig(const ZvxChar* path, const ZvxList* list) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::HdFamily().Load(zvxpp::TextFromHost(path),
                                  [&] { return zvxpp::HdInfoFrom(zvxpp::ReadHostDescription(list), list); });
  });
}

ZVXPP_API void HD_UnLoad(void) {
  GuardedVoid([] { zvxpp::HdFamily().Unload(); });
}

ZVXPP_API void HD_FreeList(ZvxList** list) {
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

ZVXPP_API void HD_WriteLog(const ZvxChar* text) {
  GuardedVoid([&] {
    auto& family = zvxpp::HdFamily();
    if (family.engine) family.engine->WriteLog(zvxpp::TextFromHost(text));
  });
}

}  // extern "C"
