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
  return Guarded<ZvxBool>(0, [&]() -> ZvxBool {
    auto& family = zvxpp::PmFamily();
    if (!family.created) {
      family.created = true;
      family.engine = std::make_unique<zvxpp::TPMPromParse>();
      family.loaded = family.engine->LoadConfig(zvxpp::TextFromHost(path));
    }
    if (family.loaded) {
      family.engine->SetProductInfo(zvxpp::PmInfoFrom(zvxpp::ReadHostDescription(list)));
    }
    return family.loaded ? 1 : 0;
  });
}

ZVXPP_API void PM_UnLoad(void) {
  GuardedVoid([] { zvxpp::PmFamily().Unload(); });
}

ZVXPP_API void PM_FreeList(ZvxList** list) {
  GuardedVoid([&] {
    if (list == nullptr || *list == nullptr) return;
    ZvxList* held = *list;
    *list = nullptr;
    delete held;
  });
}

}  // extern "C"
