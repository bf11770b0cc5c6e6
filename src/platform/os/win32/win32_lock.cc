// The lock between processes that guards a file's changes: a named mutex
// keyed by the file's full path. It needs no file of its own (nothing is
// created or left beside the user's files) and is released by the system
// when its holder ends. It lives in the global namespace so that hosts of
// every session and user meet on it; anyone may wait on it, only the system
// and administrators may change it.

// The services header brings <windows.h>, which the system headers after it
// need first.
// clang-format off
#include "platform/os/win32/win32_services.h"
#include <sddl.h>
// clang-format on

#include <cstdio>

namespace zvxpp::os {
namespace {

constexpr wchar_t kLockAccessList[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)";

class Win32FileLock final : public FileLock {
 public:
  explicit Win32FileLock(HANDLE mutex) : mutex_(mutex) {}
  ~Win32FileLock() override {
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

 private:
  HANDLE mutex_;
};

// "Global\zvxpp-file-<64-bit hash of the upper-cased full path>": one name
// per file however the path is spelt; none when the path cannot be made full.
std::wstring MutexName(const std::u16string& path) {
  DWORD length = ::GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  length = ::GetFullPathNameW(Wide(path), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return {};
  full.resize(length);
  ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (wchar_t c : full) {
    hash = (hash ^ static_cast<uint16_t>(c)) * 1099511628211ull;
  }
  wchar_t name[64];
  std::swprintf(name, 64, L"Global\\zvxpp-file-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

HANDLE OpenLockMutex(const std::wstring& name) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockAccessList, SDDL_REVISION_1, &descriptor, nullptr)) {
    attributes.lpSecurityDescriptor = descriptor;
  }
  HANDLE mutex = ::CreateMutexW(&attributes, FALSE, name.c_str());
  if (mutex == nullptr && ::GetLastError() == ERROR_ACCESS_DENIED) {
    mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
  }
  if (descriptor != nullptr) ::LocalFree(descriptor);
  return mutex;
}

}  // namespace

std::unique_ptr<FileLock> AcquireWin32FileLock(const std::u16string& path, uint32_t timeout_ms) {
  DWORD attributes = ::GetFileAttributesW(Wide(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return nullptr;
  std::wstring name = MutexName(path);
  if (name.empty()) return nullptr;
  HANDLE mutex = OpenLockMutex(name);
  if (mutex == nullptr) return nullptr;
  // An abandoned mutex is had all the same: its holder ended, and every
  // save it made was whole.
  DWORD waited = ::WaitForSingleObject(mutex, timeout_ms);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return std::make_unique<Win32FileLock>(mutex);
  ::CloseHandle(mutex);
  return nullptr;
}

}  // namespace zvxpp::os
