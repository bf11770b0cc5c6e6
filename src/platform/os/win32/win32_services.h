// What the win32 backend's sources share. The system services of
// system_services.h live in win32_files.cc, win32_system.cc and
// win32_registry.cc.
//
// Every TU of this backend includes <windows.h> before os.h, so the API's
// A/W macros rename the seam's methods alike everywhere here.
#pragma once

#include <windows.h>

#include "platform/os/system_services.h"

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
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The calling thread's last error; `fallback` when it tells none.
uint32_t LastErrorOr(uint32_t fallback);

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
