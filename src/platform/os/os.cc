/*
 * Decides which implementation serves each OS concern: a replacement installed in one of the
 * atomics takes precedence, and the build's backend serves otherwise. ScopedOverride installs the
 * members it is given and puts back what they replaced when it is destroyed. The default
 * FileService reading calls are built on ReadWholeFile. The host command line is read once and
 * kept on the heap until it is released, and ReadTextInPieces collects a UTF-16LE string from
 * memory that may be only partly readable.
 */
#include "platform/os/os.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/no_destructor.h"
#include "platform/os/backend.h"

namespace zvxpp::os {
namespace {

// What a test or tool installed in place of the backend, per concern.
std::atomic<FileService*> g_files{nullptr};
std::atomic<RegistryService*> g_registry{nullptr};
std::atomic<SystemService*> g_system{nullptr};
std::atomic<ProcessService*> g_process{nullptr};

template <class Service>
Service& InForce(const std::atomic<Service*>& installed, Service& backend) {
  Service* replacement = installed.load(std::memory_order_acquire);
  return replacement != nullptr ? *replacement : backend;
}

// Installs `replacement` when set; returns what it replaced.
template <class Service>
Service* Install(std::atomic<Service*>& installed, Service* replacement) {
  // A null member leaves the service already in force untouched, and returning null makes Restore
  // skip it later.
  if (replacement == nullptr) return nullptr;
  return installed.exchange(replacement, std::memory_order_acq_rel);
}

template <class Service>
void Restore(std::atomic<Service*>& installed, Service* replacement, Service* previous) {
  // Writes back the exact value that was replaced, so overlapping overrides have to end in the
  // reverse order of their creation; otherwise an inner replacement stays installed or is dropped
  // early.
  if (replacement != nullptr) installed.store(previous, std::memory_order_release);
}

}  // namespace

Result<FileBytes> FileService::ReadWholeFileBytes(const std::u16string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return bytes.status();
  // Copies the bytes into an allocation of the buffer's own, never a view.
  return FileBytes(std::span<const uint8_t>(*bytes));
}

// The base version reads and copies; a backend that maps files can override it.
Result<FileBytes> FileService::MapWholeFile(const std::u16string& path) { return ReadWholeFileBytes(path); }

namespace {

// A whole file read at once, then read from memory.
class ReadFileInMemory final : public ReadableFile {
 public:
  explicit ReadFileInMemory(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    // An offset at or past the end reads 0 bytes; otherwise the count is clamped to the bytes that
    // remain.
    if (offset >= bytes_.size()) return size_t{0};
    const size_t count = std::min<uint64_t>(out.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), count, out.begin());
    return count;
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

// The whole file is read when it is opened, so later ReadAt calls never touch the disk.
Result<std::unique_ptr<ReadableFile>> FileService::OpenForReading(const std::u16string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return bytes.status();
  return std::unique_ptr<ReadableFile>(std::make_unique<ReadFileInMemory>(std::move(*bytes)));
}

Services Default() { return Services{&BackendFiles(), &BackendRegistry(), &BackendSystem(), &BackendProcess()}; }

// Unlike Default, this reports what is in force, installed replacements included.
Services Current() { return Services{&Files(), &Registry(), &System(), &Process()}; }

FileService& Files() { return InForce(g_files, BackendFiles()); }
RegistryService& Registry() { return InForce(g_registry, BackendRegistry()); }
SystemService& System() { return InForce(g_system, BackendSystem()); }
ProcessService& Process() { return InForce(g_process, BackendProcess()); }

ScopedOverride::ScopedOverride(const Services& replacement)
    : replaced_{Install(g_files, replacement.files), Install(g_registry, replacement.registry),
                Install(g_system, replacement.system), Install(g_process, replacement.process)},
      installed_(replacement) {}

ScopedOverride::~ScopedOverride() {
  Restore(g_files, installed_.files, replaced_.files);
  Restore(g_registry, installed_.registry, replaced_.registry);
  Restore(g_system, installed_.system, replaced_.system);
  Restore(g_process, installed_.process, replaced_.process);
}

namespace {

std::atomic<std::vector<std::u16string>*> g_command_line{nullptr};

std::mutex& CommandLineLock() {
  static NoDestructor<std::mutex> lock;
  return *lock;
}

}  // namespace

// Double-checked like the log manager: `read` runs at most once between releases, and the `read`
// passed to any later call is ignored.
const std::vector<std::u16string>& CommandLineReadOnce(std::vector<std::u16string> (*read)()) {
  std::vector<std::u16string>* args = g_command_line.load(std::memory_order_acquire);
  if (args != nullptr) return *args;
  std::lock_guard<std::mutex> guard(CommandLineLock());
  args = g_command_line.load(std::memory_order_acquire);
  if (args == nullptr) {
    args = new std::vector<std::u16string>(read());
    g_command_line.store(args, std::memory_order_release);
  }
  return *args;
}

// After a release, the next call reads the command line again.
void ReleaseCommandLine() { delete g_command_line.exchange(nullptr, std::memory_order_acq_rel); }

std::optional<std::u16string> ReadTextInPieces(uintptr_t address, size_t max_units,
                                               const MemoryPieceReader& read_piece) {
  constexpr size_t kPiece = 4096;
  std::u16string text;
  // One byte more than a piece, because a byte carried over from the previous piece sits before
  // the new bytes.
  uint8_t chunk[kPiece + 1];
  size_t carried = 0;  // the first byte of a unit split by a piece's end (odd address)
  for (uintptr_t at = address;;) {
    const size_t size = read_piece(at, std::span<uint8_t>(chunk + carried, kPiece));
    if (size == 0) return std::nullopt;
    const size_t filled = carried + size;
    size_t i = 0;
    // Only complete two-byte units are decoded; an odd byte left at the end is carried over to
    // chunk[0] for the next piece.
    for (; i + 1 < filled; i += 2) {
      const auto unit = static_cast<char16_t>(chunk[i] | (chunk[i + 1] << 8));  // little-endian
      if (unit == 0) return text;
      // The terminator is tested before this limit, so with max_units 2, "ab" followed by a
      // terminator gives "ab", while "abc" gives none.
      if (text.size() == max_units) return std::nullopt;
      text.push_back(unit);
    }
    carried = filled - i;
    if (carried > 0) chunk[0] = chunk[i];
    // Continues at the first byte not yet read, whether the piece came back full or short.
    at += size;
  }
}

}  // namespace zvxpp::os
