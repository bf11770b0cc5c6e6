// Windows: registry values through advapi32 itself; files held with
// CreateFileW and no sharing.
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "support/os_test_seam.h"

namespace zvxpp::testing {
namespace {

// Reinterprets the UTF-16 buffer as wchar_t, which is 16 bits on Windows; the pointer is valid
// only while `text` lives.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Works in the given view under HKCU\Software, so `path` must begin with "Software\".
void DeleteTree(const std::u16string& path, REGSAM view) {
  HKEY software = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS | view, &software) != ERROR_SUCCESS) return;
  // Drops everything up to the first backslash: "Software\ZVXPP-tests-42" gives "ZVXPP-tests-42".
  std::u16string name = path.substr(path.find(u'\\') + 1);
  ::RegDeleteTreeW(software, W(name));
  ::RegDeleteKeyExW(software, W(name), view, 0);
  ::RegCloseKey(software);
}

}  // namespace

// Windows needs no state here, because the registry itself holds the values.
struct TestRegistry::State {};

// wchar_t is 16 bits on Windows, so the to_wstring digits can be read directly as char16_t.
TestRegistry::TestRegistry()
    : key_path_(u"Software\\ZVXPP-tests-" + std::u16string(reinterpret_cast<const char16_t*>(
                                                std::to_wstring(::GetCurrentProcessId()).c_str()))),
      state_(std::make_unique<State>()) {
  // Creates the top key at once, so it exists even before any value is set.
  AddKey(u"");
}

TestRegistry::~TestRegistry() {
  // Both views are removed, since values may have been stored in either one.
  DeleteTree(key_path_, KEY_WOW64_64KEY);
  DeleteTree(key_path_, KEY_WOW64_32KEY);
}

void TestRegistry::AddKey(std::u16string_view sub_key, uint32_t view) {
  std::u16string path = sub_key.empty() ? key_path_ : key_path_ + u"\\" + std::u16string(sub_key);
  HKEY key = nullptr;
  // Opens the key if it exists and creates any missing keys along the path; a failure is ignored.
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, W(path), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
    ::RegCloseKey(key);
  }
}

void TestRegistry::Set(std::u16string_view sub_key, std::u16string_view name, uint32_t type,
                       const std::vector<uint8_t>& data, uint32_t view) {
  std::u16string path = sub_key.empty() ? key_path_ : key_path_ + u"\\" + std::u16string(sub_key);
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, W(path), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
    // If the key cannot be opened or created, the value is silently dropped.
    return;
  }
  // Copied into a std::u16string so W gets a null-terminated buffer, which a string_view need not
  // have.
  std::u16string value_name(name);
  ::RegSetValueExW(key, W(value_name), 0, type, data.data(), static_cast<DWORD>(data.size()));
  ::RegCloseKey(key);
}

bool RegistryIsWritable() { return true; }

// True only when the process ANSI code page is UTF-8.
bool AnsiCodePageIsUtf8() { return ::GetACP() == CP_UTF8; }

GuardedPage::GuardedPage() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  size_ = info.dwPageSize;
  // Reserves and commits both pages in one call; the second is then made PAGE_NOACCESS.
  base_ = static_cast<uint8_t*>(::VirtualAlloc(nullptr, 2 * size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  // Any failure aborts, so a constructed GuardedPage always has its inaccessible page.
  if (base_ == nullptr || !::VirtualProtect(base_ + size_, size_, PAGE_NOACCESS, &old)) std::abort();
}

// MEM_RELEASE with size 0 frees the whole two-page allocation.
GuardedPage::~GuardedPage() { ::VirtualFree(base_, 0, MEM_RELEASE); }

bool MakeFifo(const std::u16string&) { return false; }

ExclusiveFileHold::ExclusiveFileHold(const std::u16string& path) {
  // Share mode 0 makes any other open of the file fail while the handle stays open; OPEN_EXISTING
  // never creates the file.
  HANDLE handle = ::CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, /*dwShareMode=*/0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  // INVALID_HANDLE_VALUE is stored as -1, which held() and the destructor test for.
  handle_ = handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(handle);
}

ExclusiveFileHold::~ExclusiveFileHold() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool ExclusiveFileHold::held() const { return handle_ != -1; }

}  // namespace zvxpp::testing
