// Process attach and detach of ZVXPP.dll.
#include <windows.h>

#include "platform/os/process_hooks.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      zvxpp::OnProcessAttach();
      break;
    case DLL_PROCESS_DETACH:
      zvxpp::OnProcessDetach();
      break;
    default:  // thread attach and detach do nothing
      break;
  }
  return TRUE;
}
