// Files through the Windows API: reads, writes, replacement, attributes
// (locks between processes live in win32_lock.cc, whole-file saves in
// win32_save.cc).
#include "platform/os/win32/win32_services.h"

#include <aclapi.h>

#include <climits>

#include "base/no_destructor.h"

namespace zvxpp::os {
namespace {

// Gives `to` the access list of `from`, inherited entries still inherited
// from the folder. Nothing changes when either cannot be had.
void CopyAccessList(const std::u16string& from, const std::u16string& to) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (::GetNamedSecurityInfoW(Wide(from), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, /*ppsidOwner=*/nullptr,
                              /*ppsidGroup=*/nullptr, &dacl, /*ppSacl=*/nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (dacl != nullptr && ::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    SECURITY_INFORMATION info = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                                                 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION);
    std::u16string target = to;
    ::SetNamedSecurityInfoW(reinterpret_cast<wchar_t*>(target.data()), SE_FILE_OBJECT, info, /*psidOwner=*/nullptr,
                            /*psidGroup=*/nullptr, dacl, /*pSacl=*/nullptr);
  }
  ::LocalFree(descriptor);
}

class Win32WritableFile final : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE handle) : handle_(handle) {}
  bool Append(std::span<const uint8_t> bytes) override {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(handle_.get(), zero, /*lpNewFilePointer=*/nullptr, FILE_END)) return false;
    return WriteAll(handle_.get(), bytes.data(), bytes.size());
  }
  bool Truncate() override {
    LARGE_INTEGER zero{};
    return ::SetFilePointerEx(handle_.get(), zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle_.get());
  }
  int64_t Size() override {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handle_.get(), &size) ? size.QuadPart : -1;
  }

 private:
  ScopedHandle handle_;
};

// Opens a disk file to read it whole with other writers denied and sets
// `size` to its size; the caller closes the handle.
Result<HANDLE> OpenWholeFile(const std::u16string& path, size_t& size) {
  ScopedHandle file(::CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ, /*lpSecurityAttributes=*/nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, /*hTemplateFile=*/nullptr));
  if (!file.valid()) return Status(LastErrorOr(ERROR_ACCESS_DENIED));
  if (!IsDiskFile(file.get())) return Status(ERROR_ACCESS_DENIED);
  LARGE_INTEGER bytes{};
  if (!::GetFileSizeEx(file.get(), &bytes) || bytes.QuadPart < 0) return Status(LastErrorOr(ERROR_READ_FAULT));
  size = static_cast<size_t>(bytes.QuadPart);
  return file.release();
}

// Reads a whole file with other writers denied into `Bytes` (a byte
// container with data(), size() and resize()), sized once from the file's
// size. A file that grew meanwhile is read on; every read stays inside the
// buffer, and the result ends at what was read.
template <class Bytes>
Result<Bytes> ReadWholeFileInto(const std::u16string& path) {
  size_t size = 0;
  Result<HANDLE> opened = OpenWholeFile(path, size);
  if (!opened) return opened.status();
  ScopedHandle file(*opened);
  // One byte more than the file holds, so that its end is seen without a second buffer.
  Bytes bytes(size + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    size_t want = bytes.size() - filled;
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

// A file's bytes mapped read-only, unmapped when it goes.
class MappedView final : public FileBytes::Keeper {
 public:
  explicit MappedView(const void* view) : view_(view) {}
  ~MappedView() override { ::UnmapViewOfFile(view_); }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

 private:
  const void* view_;
};

// A file read in parts through a handle that denies other writers.
class Win32ReadableFile final : public ReadableFile {
 public:
  Win32ReadableFile(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  uint64_t Size() const override { return size_; }
  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    size_t filled = 0;
    while (filled < out.size()) {
      const size_t want = out.size() - filled;
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset + filled);
      at.OffsetHigh = static_cast<DWORD>((offset + filled) >> 32);
      DWORD read = 0;
      if (!::ReadFile(handle_.get(), out.data() + filled, want > 0x40000000 ? 0x40000000 : static_cast<DWORD>(want),
                      &read, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        return Status(LastErrorOr(ERROR_READ_FAULT));
      }
      if (read == 0) break;
      filled += read;
    }
    return filled;
  }

 private:
  ScopedHandle handle_;
  uint64_t size_;
};

DWORD Attributes(const std::u16string& path) { return ::GetFileAttributesW(Wide(path)); }

class Win32Files final : public FileService {
 public:
  bool FileExists(const std::u16string& path) override {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool DirectoryExists(const std::u16string& path) override {
    DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  Status MakeDirectory(const std::u16string& path) override {
    if (::CreateDirectoryW(Wide(path), /*lpSecurityAttributes=*/nullptr)) return kErrorSuccess;
    const uint32_t error = LastErrorOr(ERROR_ACCESS_DENIED);
    if (error == ERROR_ALREADY_EXISTS && DirectoryExists(path)) return kErrorSuccess;
    return error == ERROR_ALREADY_EXISTS ? ERROR_ACCESS_DENIED : error;
  }

  Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
    return ReadWholeFileInto<std::vector<uint8_t>>(path);
  }

  Result<FileBytes> ReadWholeFileBytes(const std::u16string& path) override {
    return ReadWholeFileInto<FileBytes>(path);
  }

  Result<FileBytes> MapWholeFile(const std::u16string& path) override {
    size_t size = 0;
    Result<HANDLE> opened = OpenWholeFile(path, size);
    if (!opened) return opened.status();
    ScopedHandle file(*opened);
    // An empty file cannot be mapped; one that cannot be mapped is read.
    if (size == 0) return ReadWholeFileBytes(path);
    ScopedHandle mapping(::CreateFileMappingW(file.get(), /*lpFileMappingAttributes=*/nullptr, PAGE_READONLY,
                                              /*dwMaximumSizeHigh=*/0, /*dwMaximumSizeLow=*/0, /*lpName=*/nullptr));
    if (!mapping.valid()) return ReadWholeFileBytes(path);
    // The view keeps the mapping and the file open after their handles close.
    const void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) return ReadWholeFileBytes(path);
    return FileBytes(std::span<const uint8_t>(static_cast<const uint8_t*>(view), size),
                     std::make_unique<MappedView>(view));
  }

  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::u16string& path) override {
    size_t size = 0;
    Result<HANDLE> opened = OpenWholeFile(path, size);
    if (!opened) return opened.status();
    return std::unique_ptr<ReadableFile>(std::make_unique<Win32ReadableFile>(*opened, size));
  }

  bool CreateEmptyFile(const std::u16string& path) override {
    // Never through a link: a dangling one would create the file it names.
    ScopedHandle file(::CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file.valid() && IsDiskFile(file.get()) &&
           (::GetFileAttributesW(Wide(path)) & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  }

  std::unique_ptr<WritableFile> OpenForAppend(const std::u16string& path) override {
    // A reparse point is opened itself, not followed, and refused.
    HANDLE handle = ::CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IsDiskFile(handle) || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
      ::CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<Win32WritableFile>(handle);
  }

  bool RemoveFile(const std::u16string& path) override { return ::DeleteFileW(Wide(path)) != 0; }

  bool RenameFile(const std::u16string& from, const std::u16string& to) override {
    return ::MoveFileW(Wide(from), Wide(to)) != 0;
  }

  bool CopyWholeFile(const std::u16string& from, const std::u16string& to) override {
    return ::CopyFileW(Wide(from), Wide(to), /*bFailIfExists=*/FALSE) != 0;
  }

  uint32_t FileAttributes(const std::u16string& path) override;
  bool ChangeFileAttributes(const std::u16string& path, uint32_t attributes) override;
  Status WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, WriteMode mode) override;
  Status ReplaceExistingFile(const std::u16string& from, const std::u16string& to) override;
  std::unique_ptr<FileLock> AcquireFileLock(const std::u16string& path, uint32_t timeout_ms) override {
    return AcquireWin32FileLock(path, timeout_ms);
  }
  Status SaveWholeFile(const std::u16string& path, std::span<const uint8_t> bytes) override {
    return SaveWin32File(path, bytes);
  }
  std::vector<std::u16string> SaveLeftovers(const std::u16string& path) override { return Win32SaveLeftovers(path); }
};

}  // namespace

uint32_t LastErrorOr(uint32_t fallback) {
  DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? error : fallback;
}

bool WriteAll(HANDLE handle, const uint8_t* data, size_t size) {
  while (size > 0) {
    DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(handle, data, chunk, &written, /*lpOverlapped=*/nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

uint32_t Win32Files::FileAttributes(const std::u16string& path) { return ::GetFileAttributesW(Wide(path)); }

bool Win32Files::ChangeFileAttributes(const std::u16string& path, uint32_t attributes) {
  return ::SetFileAttributesW(Wide(path), attributes) != 0;
}

Status Win32Files::WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes,
                                       WriteMode mode) {
  ScopedHandle file(::CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, /*dwShareMode=*/0,
                                /*lpSecurityAttributes=*/nullptr,
                                mode == WriteMode::kCreateNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                /*hTemplateFile=*/nullptr));
  if (!file.valid()) return LastErrorOr(ERROR_ACCESS_DENIED);
  if (!IsDiskFile(file.get())) return ERROR_ACCESS_DENIED;
  if (!WriteAll(file.get(), bytes.data(), bytes.size())) return LastErrorOr(ERROR_WRITE_FAULT);
  if (!::FlushFileBuffers(file.get())) return LastErrorOr(ERROR_WRITE_FAULT);
  return ERROR_SUCCESS;
}

Status Win32Files::ReplaceExistingFile(const std::u16string& from, const std::u16string& to) {
  // An existing file keeps its security descriptor, attributes, creation
  // time and streams; without a backup name a failure leaves both files as
  // they were. Its access list is given to the new content first as well,
  // for systems whose ReplaceFileW does not carry it over.
  if (::GetFileAttributesW(Wide(to)) != INVALID_FILE_ATTRIBUTES) {
    CopyAccessList(to, from);
    if (::ReplaceFileW(Wide(to), Wide(from), /*lpBackupFileName=*/nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                       /*lpExclude=*/nullptr, /*lpReserved=*/nullptr)) {
      return ERROR_SUCCESS;
    }
  }
  if (::MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return ERROR_SUCCESS;
  return LastErrorOr(ERROR_ACCESS_DENIED);
}

FileService& BackendFiles() {
  static NoDestructor<Win32Files> instance;  // usable until the module is gone
  return *instance;
}

// A mapped file cannot be shortened here, so a read of it does not fault.
void ExitOnMappedReadFault(std::string_view /*message*/, int /*exit_code*/) {}

}  // namespace zvxpp::os
