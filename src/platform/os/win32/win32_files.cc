// File attributes, whole-file writes, replacement, text decoding and case
// folding through the Windows API.
#include "platform/os/win32/win32_services.h"

#include <climits>

namespace zvxpp::os {
namespace {

// Owns a file handle; keeps the last error of a failure while closing.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (valid()) {
      DWORD saved = ::GetLastError();
      ::CloseHandle(handle_);
      ::SetLastError(saved);
    }
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

uint32_t LastErrorOr(uint32_t fallback) {
  DWORD error = ::GetLastError();
  return error != ERROR_SUCCESS ? error : fallback;
}

}  // namespace

uint32_t Win32Services::LastError() { return ::GetLastError(); }

uint32_t Win32Services::GetFileAttributes(const std::u16string& path) { return ::GetFileAttributesW(Wide(path)); }

bool Win32Services::SetFileAttributes(const std::u16string& path, uint32_t attributes) {
  return ::SetFileAttributesW(Wide(path), attributes) != 0;
}

uint32_t Win32Services::WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes,
                                       WriteMode mode) {
  FileHandle file(::CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, /*dwShareMode=*/0,
                                /*lpSecurityAttributes=*/nullptr,
                                mode == WriteMode::kCreateNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                /*hTemplateFile=*/nullptr));
  if (!file.valid()) return LastErrorOr(ERROR_ACCESS_DENIED);
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(file.get(), data, chunk, &written, /*lpOverlapped=*/nullptr)) {
      return LastErrorOr(ERROR_WRITE_FAULT);
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    left -= written;
  }
  if (!::FlushFileBuffers(file.get())) return LastErrorOr(ERROR_WRITE_FAULT);
  return ERROR_SUCCESS;
}

uint32_t Win32Services::ReplaceFile(const std::u16string& from, const std::u16string& to) {
  if (::MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return ERROR_SUCCESS;
  return LastErrorOr(ERROR_ACCESS_DENIED);
}

std::u16string Win32Services::DecodeAnsi(std::span<const uint8_t> bytes) {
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

std::u16string Win32Services::UpperCase(std::u16string_view text) {
  std::u16string out(text);
  size_t offset = 0;
  while (offset < out.size()) {
    DWORD chunk = out.size() - offset > 0x40000000 ? 0x40000000 : static_cast<DWORD>(out.size() - offset);
    ::CharUpperBuffW(reinterpret_cast<wchar_t*>(out.data() + offset), chunk);
    offset += chunk;
  }
  return out;
}

}  // namespace zvxpp::os
