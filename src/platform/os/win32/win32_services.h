// What the win32 backend's sources share. Each concern of the seam lives in
// its own file: win32_files.cc (with win32_lock.cc and win32_save.cc), win32_registry.cc,
// win32_system.cc and win32_process.cc. No name of the seam is one of the
// API's A/W macros, so <windows.h> may come before or after os.h.
#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/backend.h"

namespace zvxpp::os {

// Owns a kernel handle. Closing keeps the last error of an earlier failure.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) {
      DWORD saved = ::GetLastError();
      ::CloseHandle(handle_);
      ::SetLastError(saved);
    }
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }
  // Hands the handle over: the caller closes it.
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The calling thread's last error; `fallback` when it tells none.
uint32_t LastErrorOr(uint32_t fallback);

// The lock that guards changes of `path`, as FileService::AcquireFileLock.
std::unique_ptr<FileLock> AcquireWin32FileLock(const std::u16string& path, uint32_t timeout_ms);
// FileService::SaveWholeFile and SaveLeftovers (win32_save.cc).
Status SaveWin32File(const std::u16string& path, std::span<const uint8_t> bytes);
std::vector<std::u16string> Win32SaveLeftovers(const std::u16string& path);

// Writes all `size` bytes. False on an error (GetLastError tells which).
bool WriteAll(HANDLE handle, const uint8_t* data, size_t size);

// True when `handle` is a file on disk, not a pipe or a device, whose reads
// and writes could wait on another party.
inline bool IsDiskFile(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

// Texts as the API's wide strings and back.
inline const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string FromWideText(const wchar_t* text, size_t size) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), size);
}

}  // namespace zvxpp::os
