// The backend of this build: each source file of platform/os/posix or
// platform/os/win32 (CMake builds one of the two) defines the part of its
// concern. Each part lives for the whole process.
#pragma once

#include "platform/os/os.h"

namespace zvxpp::os {

FileService& BackendFiles();
RegistryService& BackendRegistry();
SystemService& BackendSystem();
ProcessService& BackendProcess();

}  // namespace zvxpp::os
