// The backend of this build: each source file of platform/os/posix or
// platform/os/win32 (CMake builds one of the two) defines the part of its
// concern. Each part lives for the whole process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace zvxpp::os {

FileService& BackendFiles();
RegistryService& BackendRegistry();
SystemService& BackendSystem();
ProcessService& BackendProcess();

// The host's command line, made by `read` at the first call and kept
// until ReleaseCommandLine: it never changes. Not a static object, since a
// process that exits runs the static destructors before the library's
// detach, whose last log line still asks for it; the backend's detach hook
// releases it once that is done.
const std::vector<std::u16string>& CommandLineReadOnce(std::vector<std::u16string> (*read)());
void ReleaseCommandLine();

// Reads up to `out.size()` bytes of this process's memory at `at` into `out`
// without faulting; how many it read, 0 when none is readable.
using MemoryPieceReader = std::function<size_t(uintptr_t at, std::span<uint8_t> out)>;

// The zero-terminated UTF-16LE text at `address`, read piece by piece
// (at most 4,096 bytes each); none when a piece cannot be read or no
// terminator comes within `max_units` units.
std::optional<std::u16string> ReadTextInPieces(uintptr_t address, size_t max_units,
                                               const MemoryPieceReader& read_piece);

}  // namespace zvxpp::os
