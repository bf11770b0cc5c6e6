// Locks between processes as byte-range locks (LockFileEx) on a lock file.
#include "platform/os/win32/win32_services.h"

namespace zvxpp::os {
namespace {

class Win32FileLock final : public FileLock {
 public:
  explicit Win32FileLock(HANDLE handle) : handle_(handle) {}
  ~Win32FileLock() override {
    OVERLAPPED overlapped{};
    ::UnlockFileEx(handle_, 0, 1, 0, &overlapped);
    ::CloseHandle(handle_);
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

 private:
  HANDLE handle_;
};

HANDLE OpenLockFile(const std::u16string& path, DWORD access) {
  return ::CreateFileW(Wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       /*lpSecurityAttributes=*/nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       /*hTemplateFile=*/nullptr);
}

}  // namespace

std::unique_ptr<FileLock> AcquireWin32FileLock(const std::u16string& path, uint32_t timeout_ms) {
  HANDLE handle = OpenLockFile(path, GENERIC_READ | GENERIC_WRITE);
  // A lock file another user created may be readable only; a handle with
  // read access takes the lock as well.
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    handle = ::CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           /*lpSecurityAttributes=*/nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           /*hTemplateFile=*/nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  for (int attempt = 0;; ++attempt) {
    OVERLAPPED overlapped{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped)) {
      return std::make_unique<Win32FileLock>(handle);
    }
    DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) break;
    if (::GetTickCount64() >= deadline) break;
    ::Sleep(attempt < 10 ? 1 : 10);
  }
  DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  ::SetLastError(error);
  return nullptr;
}

}  // namespace zvxpp::os
