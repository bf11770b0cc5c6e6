// The shared object's load and unload stand in for process attach and detach.
#include "platform/os/process_hooks.h"

namespace {
__attribute__((constructor)) void ModuleLoaded() { zvxpp::OnProcessAttach(); }
__attribute__((destructor)) void ModuleUnloaded() { zvxpp::OnProcessDetach(); }
}  // namespace
