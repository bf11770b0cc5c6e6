// The shared object's load and unload stand in for process attach and detach.
#include "platform/os/posix/posix_services.h"
#include "platform/os/process_hooks.h"

namespace {
__attribute__((constructor)) void ModuleLoaded() { zvxpp::OnProcessAttach(); }
__attribute__((destructor)) void ModuleUnloaded() {
  zvxpp::OnProcessDetach();
  // Nothing of the library runs after its unload hook: what the backend kept
  // for it goes, so that an unloaded module leaves no memory behind.
  zvxpp::os::ReleaseCommandLine();
  zvxpp::os::ReleaseRegistryCache();
}
}  // namespace
