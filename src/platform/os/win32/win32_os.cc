// The real Windows API behind the seam.
#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>

#include "base/no_destructor.h"
#include "platform/os/os.h"
#include "platform/os/win32/win32_services.h"

namespace zvxpp::os {
namespace {

// Views the UTF-16 text as the wchar_t string the wide Windows calls take; both are 16-bit units
// on Windows, and the pointer lives only as long as `text` is unchanged.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Copies exactly `size` units, so `text` need not be null-terminated; the locale call below passes
// a count that leaves the terminator out.
std::u16string FromWide(const wchar_t* text, size_t size) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), size);
}

// Owns the handle OpenForAppend gives it; ScopedHandle closes it when the object goes.
class Win32WritableFile final : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE handle) : handle_(handle) {}
  // Seeks to the end before every write, so bytes land after whatever the file holds now, even
  // after a Truncate or a write by another handle.
  bool Append(std::span<const uint8_t> bytes) override {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(handle_.get(), zero, /*lpNewFilePointer=*/nullptr, FILE_END)) return false;
    return WriteAll(handle_.get(), bytes.data(), bytes.size());
  }
  // Moves to offset 0 and sets the end there, which cuts the file to zero bytes.
  bool Truncate() override {
    LARGE_INTEGER zero{};
    return ::SetFilePointerEx(handle_.get(), zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle_.get());
  }
  // -1 stands for a failed size query; a real size is never negative.
  int64_t Size() override {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handle_.get(), &size) ? size.QuadPart : -1;
  }

 private:
  ScopedHandle handle_;
};

DWORD Attributes(const std::u16string& path) { return ::GetFileAttributesW(W(path)); }

class Win32Os final : public SystemServices {
 public:
  bool FileExists(const std::u16string& path) override {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool DirectoryExists(const std::u16string& path) override {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  // A name taken by a file is reported as ERROR_ACCESS_DENIED; only an existing folder counts as
  // success.
  Status MakeDirectory(const std::u16string& path) override {
    if (::CreateDirectoryW(W(path), /*lpSecurityAttributes=*/nullptr)) return kErrorSuccess;
    const uint32_t error = LastErrorOr(ERROR_ACCESS_DENIED);
    if (error == ERROR_ALREADY_EXISTS && DirectoryExists(path)) return kErrorSuccess;
    return error == ERROR_ALREADY_EXISTS ? ERROR_ACCESS_DENIED : error;
  }

  Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
    ScopedHandle file(::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, /*lpSecurityAttributes=*/nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, /*hTemplateFile=*/nullptr));
    if (!file.valid()) return Status(LastErrorOr(ERROR_ACCESS_DENIED));
    // Handles that IsDiskFile rejects are not read, even though they opened.
    if (!IsDiskFile(file.get())) return Status(ERROR_ACCESS_DENIED);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return Status(LastErrorOr(ERROR_READ_FAULT));
    // Read straight into the result; a file that grew meanwhile is read on.
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart) + 1);
    size_t filled = 0;
    for (;;) {
      // The buffer doubles only when a file that grew fills it.
      if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
      size_t want = bytes.size() - filled;
      // ReadFile takes a DWORD count, so each request is at most 0x40000000 bytes.
      DWORD chunk = want > 0x40000000 ? 0x40000000 : static_cast<DWORD>(want);
      DWORD read = 0;
      if (!::ReadFile(file.get(), bytes.data() + filled, chunk, &read, /*lpOverlapped=*/nullptr)) {
        return Status(LastErrorOr(ERROR_READ_FAULT));
      }
      if (read == 0) break;
      filled += read;
    }
    bytes.resize(filled);
    return bytes;
  }

  // OPEN_ALWAYS keeps an existing file's contents; true means the disk file is there now, whether
  // it was made or already existed.
  bool CreateEmptyFile(const std::u16string& path) override {
    ScopedHandle file(::CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid() && IsDiskFile(file.get());
  }

  // The file must already exist. Only one handle may write at a time: other openers may read but
  // not write.
  std::unique_ptr<WritableFile> OpenForAppend(const std::u16string& path) override {
    HANDLE handle = ::CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    // The handle is closed here because no Win32WritableFile takes ownership of it.
    if (!IsDiskFile(handle)) {
      ::CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<Win32WritableFile>(handle);
  }

  bool RemoveFile(const std::u16string& path) override { return ::DeleteFileW(W(path)) != 0; }

  // MoveFileW is called without a replace flag, so it fails when `to` already exists.
  // CopyWholeFile below overwrites instead.
  bool RenameFile(const std::u16string& from, const std::u16string& to) override {
    return ::MoveFileW(W(from), W(to)) != 0;
  }

  bool CopyWholeFile(const std::u16string& from, const std::u16string& to) override {
    return ::CopyFileW(W(from), W(to), /*bFailIfExists=*/FALSE) != 0;
  }

  // The address of ModuleAnchor finds the module that holds this code, whether a DLL or the
  // executable. UNCHANGED_REFCOUNT means no FreeLibrary is owed. On failure a null module yields
  // the host executable's path.
  std::u16string ModulePath() override {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&ModuleAnchor), &module)) {
      module = nullptr;
    }
    return ModuleFileName(module);
  }

  std::u16string HostExecutablePath() override { return ModuleFileName(nullptr); }

  // The command line never changes: it is split once.
  std::vector<std::u16string> CommandLineArguments() override {
    static const std::vector<std::u16string> args = [] {
      std::vector<std::u16string> split;
      int count = 0;
      LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
      if (argv == nullptr) return split;
      // Index 0 is the program name and is left out.
      for (int i = 1; i < count; ++i) split.push_back(FromWide(argv[i], wcslen(argv[i])));
      ::LocalFree(argv);
      return split;
    }();
    return args;
  }

  uint32_t CurrentProcessId() override { return ::GetCurrentProcessId(); }

  LocalDateTime LocalNow() override {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return LocalDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  }

  std::u16string TimeSeparator() override {
    wchar_t buffer[8] = {};
    // n counts the terminating null. So 0 (failure) or 1 (an empty separator) falls back to ":",
    // and otherwise n - 1 characters are kept.
    int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, buffer, 8);
    if (n <= 1) return u":";
    return FromWide(buffer, static_cast<size_t>(n - 1));
  }

  std::array<uint8_t, 16> Md5(std::span<const uint8_t> bytes) override {
    std::array<uint8_t, 16> digest{};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    // Status 0 is success. On any failure the digest stays zero-filled.
    if (::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0) return digest;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0) {
      const uint8_t* data = bytes.data();
      size_t left = bytes.size();
      bool ok = true;
      while (ok && left > 0) {
        // BCryptHashData takes a ULONG length, so large inputs are fed in chunks of at most
        // 0x40000000 bytes.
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

 private:
  static void ModuleAnchor() {}

  // A full buffer means the name was cut short, so the buffer doubles: 260, 520, … 16640, 33280.
  // Once the buffer reaches 32768 or more, whatever was read is returned.
  static std::u16string ModuleFileName(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return {};
      if (n < buffer.size()) return FromWide(buffer.data(), n);
      if (buffer.size() >= 32768) return FromWide(buffer.data(), n);
      buffer.resize(buffer.size() * 2);
    }
  }
};

}  // namespace

// NoDestructor keeps the instance alive through static destruction, so late callers still reach
// it.
Os& Default() {
  static NoDestructor<Win32Os> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
