// Environment, known folders, paths and system facts through the Windows API.
#include "platform/os/win32/win32_services.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

namespace zvxpp::os {
namespace {

constexpr size_t kMaxPath = MAX_PATH;

FARPROC Kernel32Function(const char* name) {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  return kernel32 != nullptr ? ::GetProcAddress(kernel32, name) : nullptr;
}

template <class Function>
Function ResolveFunction(FARPROC address) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

std::u16string SystemServices::ExpandEnvironment(const std::u16string& text) {
  std::vector<wchar_t> buffer(kMaxPath);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD needed = ::ExpandEnvironmentStringsW(Wide(text), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (needed == 0) return {};
    if (needed <= buffer.size()) return FromWideText(buffer.data(), needed - 1);
    buffer.resize(needed);
  }
  return {};
}

std::optional<std::u16string> SystemServices::EnvironmentVariable(const std::u16string& name) {
  std::vector<wchar_t> buffer(kMaxPath);
  for (int attempt = 0; attempt < 4; ++attempt) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD length = ::GetEnvironmentVariableW(Wide(name), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::u16string();
    }
    if (length < buffer.size()) return FromWideText(buffer.data(), length);
    buffer.resize(length);
  }
  return std::nullopt;
}

std::u16string SystemServices::ShellFolderPath(uintptr_t owner_window, int32_t csidl) {
  wchar_t buffer[kMaxPath + 1] = {};
  ::SHGetFolderPathW(reinterpret_cast<HWND>(owner_window), csidl, /*hToken=*/nullptr, SHGFP_TYPE_CURRENT, buffer);
  return FromWideText(buffer, wcsnlen(buffer, kMaxPath));
}

std::u16string SystemServices::LongPathName(const std::u16string& path) {
  std::vector<wchar_t> buffer(kMaxPath);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD length = ::GetLongPathNameW(Wide(path), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return FromWideText(buffer.data(), length);
    buffer.resize(length);
  }
  return {};
}

std::u16string SystemServices::CombinePath(const std::u16string& dir, const std::u16string& file) {
  // The API writes into a buffer of MAX_PATH characters: refuse what could
  // not fit before it is asked.
  if (dir.size() + file.size() + 2 >= kMaxPath) return {};
  wchar_t buffer[kMaxPath] = {};
  if (::PathCombineW(buffer, Wide(dir), Wide(file)) == nullptr) return {};
  return FromWideText(buffer, wcsnlen(buffer, kMaxPath));
}

std::optional<OsVersion> SystemServices::GetVersion() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  auto rtl_get_version =
      ntdll != nullptr ? ResolveFunction<RtlGetVersionFunction>(::GetProcAddress(ntdll, "RtlGetVersion")) : nullptr;
  bool ok = rtl_get_version != nullptr && rtl_get_version(&info) == 0;
  if (!ok) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ok = ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != 0;
#pragma GCC diagnostic pop
  }
  if (!ok) return std::nullopt;
  return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.dwPlatformId,
                   info.wProductType};
}

uint16_t SystemServices::NativeProcessorArchitecture() {
  SYSTEM_INFO info{};
  using NativeInfoFunction = void(WINAPI*)(SYSTEM_INFO*);
  static const auto get_native = ResolveFunction<NativeInfoFunction>(Kernel32Function("GetNativeSystemInfo"));
  if (get_native != nullptr) {
    get_native(&info);
  } else {
    ::GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

std::optional<bool> SystemServices::IsWow64Process() {
  using IsWow64Function = BOOL(WINAPI*)(HANDLE, BOOL*);
  static const auto is_wow64 = ResolveFunction<IsWow64Function>(Kernel32Function("IsWow64Process"));
  if (is_wow64 == nullptr) return std::nullopt;
  BOOL result = FALSE;
  if (!is_wow64(::GetCurrentProcess(), &result)) return std::nullopt;
  return result != FALSE;
}

std::optional<std::u16string> SystemServices::UserName() {
  wchar_t buffer[255] = {};
  DWORD size = 255;
  if (!::GetUserNameW(buffer, &size) || size == 0) return std::nullopt;
  return FromWideText(buffer, wcsnlen(buffer, size));
}

std::u16string SystemServices::SystemModulePath() {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return {};
  wchar_t buffer[kMaxPath] = {};
  DWORD length = ::GetModuleFileNameW(kernel32, buffer, kMaxPath);
  if (length == 0 || length >= kMaxPath) return {};
  return FromWideText(buffer, length);
}

std::u16string SystemServices::DecimalSeparator() {
  wchar_t buffer[8] = {};
  int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8);
  if (n <= 1) return u".";
  return FromWideText(buffer, static_cast<size_t>(n - 1));
}

bool SystemServices::FarEastLocale() { return ::GetSystemMetrics(SM_DBCSENABLED) != 0; }

}  // namespace zvxpp::os
