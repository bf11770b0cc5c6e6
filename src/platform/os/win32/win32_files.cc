// File attributes, whole-file writes, replacement, text decoding and case
// folding through the Windows API.
#include "platform/os/win32/win32_services.h"

#include <aclapi.h>

#include <climits>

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

uint32_t SystemServices::FileAttributes(const std::u16string& path) { return ::GetFileAttributesW(Wide(path)); }

bool SystemServices::ChangeFileAttributes(const std::u16string& path, uint32_t attributes) {
  return ::SetFileAttributesW(Wide(path), attributes) != 0;
}

Status SystemServices::WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes,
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

Status SystemServices::ReplaceExistingFile(const std::u16string& from, const std::u16string& to) {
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

std::u16string SystemServices::DecodeAnsi(std::span<const uint8_t> bytes) {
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

std::u16string SystemServices::UpperCase(std::u16string_view text) {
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
