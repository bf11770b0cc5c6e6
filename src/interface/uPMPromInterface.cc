// The PM export family.
#include "base/no_destructor.h"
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

TPMProductInfo PmInfoFrom(const HostDescription& description) {
  TPMProductInfo info;
  info.nPt = description.nPt;
  info.nLicense = description.nLicense;
  info.nTrialDay = description.nTrialDay;
  info.nUsr = description.nUsr;
  info.sInsur = description.sInsur.value_or(u"other");
  info.sLan = description.sLan.value_or(u"en");
  info.sVersion = description.sVersion.value_or(u"1.0.0.0");
  return info;
}

}  // namespace
}  // namespace zvxpp

using zvxpp::Guarded;
using zvxpp::GuardedVoid;

extern "C" {

ZVXPP_API ZvxBool PM_LoadConfig(const ZvxChar* path, const ZvxList* list) {
  return Guarded<ZvxBool>(0, [&] {
    return zvxpp::PmFamily().Load(zvxpp::TextFromHost(path), [&] { return zvxpp::PmInfoFrom(zvxpp::ReadHostDescription(list)); });
  });
}

ZVXPP_API void PM_UnLoad(void) {
  GuardedVoid([] { zvxpp::PmFamily().Unload(); });
}

ZVXPP_API void PM_FreeList(ZvxList** list) {
  GuardedVoid([&] { zvxpp::FreeHostList(list); });
}

}  // extern "C"
