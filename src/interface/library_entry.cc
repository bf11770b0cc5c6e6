// Process attach and detach of the library.
#include "interface/families.h"
#include "platform/os/process_hooks.h"
#include "platform/log.h"
#include "zvxpp/zvxpp.h"

namespace zvxpp {

void OnProcessAttach() noexcept { WriteDebugLog("[ZVXPP.dll]Enter ZVXPP.dll"); }

void OnProcessDetach() noexcept {
  WriteDebugLog("[ZVXPP.dll]Leave ZVXPP.dll");
  HD_UnLoad();
  // The detach does not unload the PM family; but the module is leaving the
  // address space, so what it still owns is released after the last line.
  FreeLogManager();
  PmFamily().Unload();
}

}  // namespace zvxpp
