// Process attach and detach of ZVXPP.dll.
#include <windows.h>

#include "platform/os/process_hooks.h"
#include "platform/os/win32/win32_services.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      zvxpp::OnProcessAttach();
      break;
    case DLL_PROCESS_DETACH:
      zvxpp::OnProcessDetach();
      // Nothing of the library runs after its detach hook: what the backend
      // kept for it goes, so that an unloaded module leaves no memory behind.
      zvxpp::os::ReleaseCommandLine();
      break;
    default:  // thread attach and detach do nothing
      break;
  }
  return TRUE;
}
