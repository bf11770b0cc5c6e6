// The system through the Windows API: command line, environment, known
// folders, paths, locale and text, and system facts.
#include "platform/os/win32/win32_services.h"  // windows.h, which bcrypt.h needs first

#include <bcrypt.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "base/no_destructor.h"

namespace zvxpp::os {
namespace {

// Start size for the buffers that grow on retry, and the fixed size for APIs whose output is
// capped at MAX_PATH.
constexpr size_t kMaxPath = MAX_PATH;

// Looks up an export of the already-loaded kernel32 by name. It gives null when the module or the
// export is absent, so callers can fall back on older functions. GetModuleHandleW adds no
// reference, so nothing is released.
FARPROC Kernel32Function(const char* name) {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  return kernel32 != nullptr ? ::GetProcAddress(kernel32, name) : nullptr;
}

// Casts through void* to the wanted function-pointer type. A null address gives a null pointer,
// which callers test before calling.
template <class Function>
Function ResolveFunction(FARPROC address) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

// Holds no state of its own. Only NativeProcessorArchitecture and IsWow64Process cache the
// function pointers they resolve, in function-local statics.
class Win32System final : public SystemService {
 public:
  const std::vector<std::u16string>& CommandLineArguments() override;
  std::u16string ExpandEnvironment(const std::u16string& text) override;
  std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override;
  std::u16string ShellFolderPath(uintptr_t owner_window, int32_t csidl) override;
  std::u16string LongPathName(const std::u16string& path) override;
  std::u16string CombinePath(const std::u16string& dir, const std::u16string& file) override;
  std::u16string TimeSeparator() override;
  std::u16string DecimalSeparator() override;
  bool FarEastLocale() override;
  std::u16string DecodeAnsi(std::span<const uint8_t> bytes) override;
  std::u16string UpperCase(std::u16string_view text) override;
  std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes) override;
  std::optional<OsVersion> GetVersion() override;
  uint16_t NativeProcessorArchitecture() override;
  std::optional<bool> IsWow64Process() override;
  std::optional<std::u16string> UserName() override;
  std::u16string SystemModulePath() override;
};

}  // namespace

namespace {

// Parses the process command line with the shell's quoting rules and skips argv[0], the program
// itself. Each argument is copied before the array is released with LocalFree. If parsing fails,
// the list is empty.
std::vector<std::u16string> SplitCommandLine() {
  std::vector<std::u16string> split;
  int count = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (argv == nullptr) return split;
  for (int i = 1; i < count; ++i) split.push_back(FromWideText(argv[i], wcslen(argv[i])));
  ::LocalFree(argv);
  return split;
}

}  // namespace

// Hands SplitCommandLine to CommandLineReadOnce and returns the reference it gives back.
const std::vector<std::u16string>& Win32System::CommandLineArguments() { return CommandLineReadOnce(SplitCommandLine); }

// ExpandEnvironmentStringsW returns the count including the terminator, hence `needed - 1`. When
// the buffer is too small, it returns the size it needs, and the loop resizes and retries, at most
// four times. Example: a 300-character expansion first returns 301 (more than 260); after resizing
// to 301, the second call returns 301 and 300 characters are kept. A failure, or four misses,
// gives "".
std::u16string Win32System::ExpandEnvironment(const std::u16string& text) {
  std::vector<wchar_t> buffer(kMaxPath);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD needed = ::ExpandEnvironmentStringsW(Wide(text), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (needed == 0) return {};
    if (needed <= buffer.size()) return FromWideText(buffer.data(), needed - 1);
    buffer.resize(needed);
  }
  return {};
}

std::optional<std::u16string> Win32System::EnvironmentVariable(const std::u16string& name) {
  std::vector<wchar_t> buffer(kMaxPath);
  for (int attempt = 0; attempt < 4; ++attempt) {
    ::SetLastError(ERROR_SUCCESS);
    // The last error was cleared just before the call, so a zero length can be told apart:
    // ERROR_ENVVAR_NOT_FOUND means absent (nullopt), and anything else means set but empty ("").
    // On success the length excludes the terminator; when the buffer is too small it includes it.
    // For example, a 260-character value first returns 261, and after the resize it returns 260,
    // which is less than 261.
    DWORD length = ::GetEnvironmentVariableW(Wide(name), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::u16string();
    }
    if (length < buffer.size()) return FromWideText(buffer.data(), length);
    buffer.resize(length);
  }
  // Four misses in a row are reported like an absent variable.
  return std::nullopt;
}

// The HRESULT is not checked. The buffer is zero-filled and one character longer than MAX_PATH, so
// a call that writes nothing yields "", and wcsnlen never reads past kMaxPath.
std::u16string Win32System::ShellFolderPath(uintptr_t owner_window, int32_t csidl) {
  wchar_t buffer[kMaxPath + 1] = {};
  ::SHGetFolderPathW(reinterpret_cast<HWND>(owner_window), csidl, /*hToken=*/nullptr, SHGFP_TYPE_CURRENT, buffer);
  return FromWideText(buffer, wcsnlen(buffer, kMaxPath));
}

// Same growth pattern as EnvironmentVariable: on success the length excludes the terminator, and
// when the buffer is too small the needed size includes it. A zero (for example, a path that does
// not exist) gives "".
std::u16string Win32System::LongPathName(const std::u16string& path) {
  std::vector<wchar_t> buffer(kMaxPath);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD length = ::GetLongPathNameW(Wide(path), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return FromWideText(buffer.data(), length);
    buffer.resize(length);
  }
  return {};
}

std::u16string Win32System::CombinePath(const std::u16string& dir, const std::u16string& file) {
  // The API writes into a buffer of MAX_PATH characters: refuse what could
  // not fit before it is asked.
  if (dir.size() + file.size() + 2 >= kMaxPath) return {};
  // Example of the refusal above: a 200-character dir with a 60-character file gives 262 ≥ 260, so
  // "" is returned before PathCombineW is called.
  wchar_t buffer[kMaxPath] = {};
  if (::PathCombineW(buffer, Wide(dir), Wide(file)) == nullptr) return {};
  return FromWideText(buffer, wcsnlen(buffer, kMaxPath));
}

std::optional<OsVersion> Win32System::GetVersion() {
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
  return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.dwPlatformId, info.wProductType};
}

// GetNativeSystemInfo reports the machine's own architecture even to a 32-bit process under WOW64,
// while GetSystemInfo reports the emulated one. It is resolved once on the first call and cached,
// and GetSystemInfo is used when the export does not exist.
uint16_t Win32System::NativeProcessorArchitecture() {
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

// nullopt when kernel32 lacks the export or the call fails; otherwise whether the current process
// runs under WOW64. The pointer is resolved once and cached like get_native.
std::optional<bool> Win32System::IsWow64Process() {
  using IsWow64Function = BOOL(WINAPI*)(HANDLE, BOOL*);
  static const auto is_wow64 = ResolveFunction<IsWow64Function>(Kernel32Function("IsWow64Process"));
  if (is_wow64 == nullptr) return std::nullopt;
  BOOL result = FALSE;
  if (!is_wow64(::GetCurrentProcess(), &result)) return std::nullopt;
  return result != FALSE;
}

// `size` is in/out: it goes in as the capacity of 255 characters and comes back as the count
// including the terminator, which wcsnlen trims. A failure, such as a longer name, or a zero count
// gives nullopt.
std::optional<std::u16string> Win32System::UserName() {
  wchar_t buffer[255] = {};
  DWORD size = 255;
  if (!::GetUserNameW(buffer, &size) || size == 0) return std::nullopt;
  return FromWideText(buffer, wcsnlen(buffer, size));
}

// Full path of the loaded kernel32 module. A length equal to kMaxPath means GetModuleFileNameW
// truncated the path, so that case, like a failure, gives "".
std::u16string Win32System::SystemModulePath() {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return {};
  wchar_t buffer[kMaxPath] = {};
  DWORD length = ::GetModuleFileNameW(kernel32, buffer, kMaxPath);
  if (length == 0 || length >= kMaxPath) return {};
  return FromWideText(buffer, length);
}

// GetLocaleInfoEx returns characters written including the terminator. n ≤ 1 means failure (0),
// including a separator too long for 8 characters, or an empty one, and ":" is used instead. For
// ":", n is 2 and one character is kept.
std::u16string Win32System::TimeSeparator() {
  wchar_t buffer[8] = {};
  int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, buffer, 8);
  if (n <= 1) return u":";
  return FromWideText(buffer, static_cast<size_t>(n - 1));
}

// Same scheme as TimeSeparator, with "." as the default.
std::u16string Win32System::DecimalSeparator() {
  wchar_t buffer[8] = {};
  int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8);
  if (n <= 1) return u".";
  return FromWideText(buffer, static_cast<size_t>(n - 1));
}

// True when the system has double-byte character support. GetKeyInfo doubles its name lengths when
// this is set.
bool Win32System::FarEastLocale() { return ::GetSystemMetrics(SM_DBCSENABLED) != 0; }

// Converts from the system ANSI code page with the usual two calls: first to size, then to convert
// into the appended space. Chunks are capped at 2^28 bytes because the API takes an int length.
// For 300 MiB, that means one chunk of 268,435,456 bytes and then the rest. A conversion failure
// stops the loop and returns what was decoded so far.
std::u16string Win32System::DecodeAnsi(std::span<const uint8_t> bytes) {
  std::u16string out;
  size_t offset = 0;
  // Whole chunks at a time; a multi-byte character may be cut only at the
  // 256 MB boundaries of files far larger than any INI file.
  while (offset < bytes.size()) {
    int chunk = bytes.size() - offset > (1u << 28) ? (1 << 28) : static_cast<int>(bytes.size() - offset);
    auto source = reinterpret_cast<const char*>(bytes.data() + offset);
    int needed = ::MultiByteToWideChar(CP_ACP, 0, source, chunk, nullptr, 0);
    if (needed <= 0) break;
    size_t start = out.size();
    out.resize(start + static_cast<size_t>(needed));
    ::MultiByteToWideChar(CP_ACP, 0, source, chunk, reinterpret_cast<wchar_t*>(out.data() + start), needed);
    offset += static_cast<size_t>(chunk);
  }
  return out;
}

std::u16string Win32System::UpperCase(std::u16string_view text) {
  std::u16string out(text);
  size_t offset = 0;
  while (offset < out.size()) {
    // CharUpperBuffW takes a DWORD count, so the copy is upper-cased in place in chunks of at most
    // 2^30 characters.
    DWORD chunk = out.size() - offset > 0x40000000 ? 0x40000000 : static_cast<DWORD>(out.size() - offset);
    ::CharUpperBuffW(reinterpret_cast<wchar_t*>(out.data() + offset), chunk);
    offset += chunk;
  }
  return out;
}

// Hashes through CNG. On any failure (provider, hash object or data), the zero-initialised array
// is returned unchanged, because BCryptFinishHash runs only when every chunk was hashed. Chunks
// are at most 2^30 bytes to fit ULONG. The const_cast is there only because the API's parameter is
// non-const. Handles are destroyed in the reverse order of creation.
std::array<uint8_t, 16> Win32System::Md5(std::span<const uint8_t> bytes) {
  std::array<uint8_t, 16> digest{};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0) return digest;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
    const uint8_t* data = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
      ULONG chunk = left > 0x40000000 ? 0x40000000 : static_cast<ULONG>(left);
      ok = ::BCryptHashData(hash, const_cast<PUCHAR>(data), chunk, 0) == 0;
      data += chunk;
      left -= chunk;
    }
    if (ok) ::BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    ::BCryptDestroyHash(hash);
  }
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

// The instance is created on the first call (thread-safe for a function-local static) and never
// destroyed.
SystemService& BackendSystem() {
  static NoDestructor<Win32System> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
