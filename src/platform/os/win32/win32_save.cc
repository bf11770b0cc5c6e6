// Windows: whole-file saves that a crash cannot tear (a flushed copy beside
// the file moved over it in one step, write-through), with the link and
// ownership rules of a folder other users may write to.

// The services header brings <windows.h>, which the system headers after it
// need first.
// clang-format off
#include "platform/os/win32/win32_services.h"
#include <aclapi.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <cwchar>
#include <random>
#include <utility>

namespace zvxpp::os {
namespace {

using Step = FileService::SaveStep;
using Sid = std::vector<uint8_t>;

constexpr size_t kTempRandomDigits = 16;
constexpr std::u16string_view kTempSuffix = u".tmp";
constexpr int kTempNameAttempts = 8;
// Attributes a replaced file is given back.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

void Done(Step step) { Files().SaveStepDone(step); }

uint64_t RandomBits() {
  uint64_t bits = 0;
  if (BCRYPT_SUCCESS(
          ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return bits;
  }
  std::random_device device;
  return (static_cast<uint64_t>(device()) << 32) ^ device() ^ ::GetTickCount64();
}

// "<name>.<16 hex digits>.tmp": a name no other save picks by chance.
std::u16string TempNameFor(const std::u16string& file) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  uint64_t bits = RandomBits();
  std::u16string digits(kTempRandomDigits, u'0');
  for (size_t i = 0; i < kTempRandomDigits; ++i) digits[i] = kHex[(bits >> (60 - 4 * i)) & 0xF];
  return file + u"." + digits + std::u16string(kTempSuffix);
}

bool IsTempNameFor(std::u16string_view entry, std::u16string_view name) {
  if (entry.size() != name.size() + 1 + kTempRandomDigits + kTempSuffix.size()) return false;
  if (::CompareStringOrdinal(reinterpret_cast<const wchar_t*>(entry.data()), static_cast<int>(name.size()),
                             reinterpret_cast<const wchar_t*>(name.data()), static_cast<int>(name.size()),
                             TRUE) != CSTR_EQUAL) {
    return false;
  }
  if (entry[name.size()] != u'.' || !entry.ends_with(kTempSuffix)) return false;
  std::u16string_view digits = entry.substr(name.size() + 1, kTempRandomDigits);
  return std::all_of(digits.begin(), digits.end(),
                     [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

size_t NameStart(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

Sid CopySid(PSID sid) {
  if (sid == nullptr || !::IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const uint8_t*>(sid);
  return Sid(bytes, bytes + ::GetLengthSid(sid));
}

// The user the process runs as.
const Sid& CurrentUser() {
  static const Sid user = [] {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return Sid();
    ScopedHandle owned(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<uint8_t> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return Sid();
    return CopySid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
  }();
  return user;
}

// The owner of the file or folder (of the link itself with `of_link`);
// empty when it cannot be read.
Sid OwnerOf(const std::u16string& path, bool of_link) {
  ScopedHandle file(::CreateFileW(Wide(path), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | (of_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
  if (!file.valid()) return {};
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(file.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  Sid sid = CopySid(owner);
  ::LocalFree(descriptor);
  return sid;
}

bool OwnedByCurrentUser(const std::u16string& path, bool of_link = false) {
  Sid owner = OwnerOf(path, of_link);
  return !owner.empty() && owner == CurrentUser();
}

// Gives `to` the access list of `from`, inherited entries still inherited
// from the folder. Nothing changes when either cannot be had.
void CopyAccessList(const std::u16string& from, const std::u16string& to) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (::GetNamedSecurityInfoW(Wide(from), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (dacl != nullptr && ::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    SECURITY_INFORMATION info =
        DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                        : UNPROTECTED_DACL_SECURITY_INFORMATION);
    std::u16string target = to;
    ::SetNamedSecurityInfoW(reinterpret_cast<wchar_t*>(target.data()), SE_FILE_OBJECT, info, nullptr, nullptr, dacl,
                            nullptr);
  }
  ::LocalFree(descriptor);
}

// Gives `to` the owner of `from`; false when that is not permitted.
bool CopyOwner(const std::u16string& from, const std::u16string& to) {
  Sid owner = OwnerOf(from, false);
  if (owner.empty()) return false;
  if (owner == CurrentUser()) return true;
  std::u16string target = to;
  return ::SetNamedSecurityInfoW(reinterpret_cast<wchar_t*>(target.data()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                 owner.data(), nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The path a handle's file has, without the "\\?\" the system puts first.
std::u16string FinalPath(HANDLE file) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length + 1);
  }
  std::u16string path = FromWideText(buffer.data(), buffer.size());
  if (path.starts_with(u"\\\\?\\UNC\\")) return u"\\\\" + path.substr(8);
  if (path.starts_with(u"\\\\?\\")) return path.substr(4);
  return path;
}

// The file a save of `path` writes: `path` itself, or the file a link (a
// reparse point) there names when the link's owner is the current user or
// owns that file. A dangling link is never followed.
Status ResolveSaveTarget(const std::u16string& path, std::u16string* file) {
  DWORD attributes = ::GetFileAttributesW(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    *file = path;
    return kErrorSuccess;
  }
  ScopedHandle target(::CreateFileW(Wide(path), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!target.valid()) return kErrorCantResolveFilename;
  Sid link_owner = OwnerOf(path, /*of_link=*/true);
  std::u16string resolved = FinalPath(target.get());
  if (link_owner.empty() || resolved.empty()) return kErrorCantResolveFilename;
  if (link_owner != CurrentUser() && link_owner != OwnerOf(resolved, false)) return kErrorCantResolveFilename;
  *file = resolved;
  return kErrorSuccess;
}

bool SetLength(HANDLE file, int64_t length) {
  LARGE_INTEGER position{};
  position.QuadPart = length;
  return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

bool Rewind(HANDLE file) {
  LARGE_INTEGER zero{};
  return ::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
}

// Writes `bytes` over `file`: reserve the new length, write the new bytes
// and zeros up to the old length, flush, cut, flush.
Status WriteInPlace(const std::u16string& file, std::span<const uint8_t> bytes) {
  ScopedHandle handle(::CreateFileW(Wide(file), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) return LastErrorOr(ERROR_ACCESS_DENIED);
  if (!IsDiskFile(handle.get())) return ERROR_ACCESS_DENIED;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle.get(), &size)) return LastErrorOr(ERROR_READ_FAULT);
  const int64_t old_size = size.QuadPart;
  const auto new_size = static_cast<int64_t>(bytes.size());
  if (new_size > old_size) {
    if (!SetLength(handle.get(), new_size)) {
      uint32_t error = LastErrorOr(ERROR_DISK_FULL);
      SetLength(handle.get(), old_size);
      return error;
    }
    Done(Step::kReserve);
  }
  if (!Rewind(handle.get()) || !WriteAll(handle.get(), bytes.data(), bytes.size())) {
    return LastErrorOr(ERROR_WRITE_FAULT);
  }
  static constexpr uint8_t kZeros[4096] = {};
  for (int64_t at = new_size; at < old_size;) {
    const auto chunk = static_cast<size_t>(std::min<int64_t>(old_size - at, sizeof kZeros));
    if (!WriteAll(handle.get(), kZeros, chunk)) return LastErrorOr(ERROR_WRITE_FAULT);
    at += static_cast<int64_t>(chunk);
  }
  Done(Step::kInPlaceWrite);
  if (!::FlushFileBuffers(handle.get())) return LastErrorOr(ERROR_WRITE_FAULT);
  Done(Step::kSync);
  if (old_size > new_size) {
    if (!SetLength(handle.get(), new_size)) return LastErrorOr(ERROR_WRITE_FAULT);
    Done(Step::kLengthChange);
    if (!::FlushFileBuffers(handle.get())) return LastErrorOr(ERROR_WRITE_FAULT);
  }
  return kErrorSuccess;
}

struct Replacement {
  Status status;
  bool in_place = false;  // the file can still be written in place instead
};

// Writes `bytes` into a fresh copy beside `file` and moves it over the file
// in one step. `attributes`: the file's, INVALID_FILE_ATTRIBUTES when it is
// missing.
Replacement ReplaceThroughCopy(const std::u16string& file, DWORD attributes, std::span<const uint8_t> bytes) {
  std::u16string temp;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kTempNameAttempts && raw == INVALID_HANDLE_VALUE; ++attempt) {
    temp = TempNameFor(file);
    // Other writers denied; readers may look at the copy as at the file.
    raw = ::CreateFileW(Wide(temp), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (raw == INVALID_HANDLE_VALUE) {
    uint32_t error = LastErrorOr(ERROR_ACCESS_DENIED);
    return {error, error == ERROR_ACCESS_DENIED || error == ERROR_FILE_EXISTS || error == ERROR_WRITE_PROTECT};
  }
  auto discard = [&](Status status, bool in_place = false) {
    ::DeleteFileW(Wide(temp));
    return Replacement{status, in_place};
  };
  {
    ScopedHandle handle(raw);
    Done(Step::kCreate);
    // The copy's whole length first: a copy cut short ends in zeros.
    if (!SetLength(handle.get(), static_cast<int64_t>(bytes.size())) || !Rewind(handle.get())) {
      return discard(LastErrorOr(ERROR_DISK_FULL));
    }
    Done(Step::kReserve);
    if (!WriteAll(handle.get(), bytes.data(), bytes.size())) return discard(LastErrorOr(ERROR_WRITE_FAULT));
    Done(Step::kWrite);
    if (!::FlushFileBuffers(handle.get())) return discard(LastErrorOr(ERROR_WRITE_FAULT));
    Done(Step::kSync);
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (!CopyOwner(file, temp)) return discard(ERROR_ACCESS_DENIED, /*in_place=*/true);
    CopyAccessList(file, temp);
    ::SetFileAttributesW(Wide(temp), (attributes & kKeptAttributes) | FILE_ATTRIBUTE_NORMAL);
  }
  if (!::MoveFileExW(Wide(temp), Wide(file), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return discard(LastErrorOr(ERROR_ACCESS_DENIED));
  }
  Done(Step::kRename);
  Done(Step::kFolderSync);  // the move went through to the disk
  return {kErrorSuccess};
}

}  // namespace

Status SaveWin32File(const std::u16string& path, std::span<const uint8_t> bytes) {
  std::u16string file;
  if (Status resolved = ResolveSaveTarget(path, &file); !resolved.ok()) return resolved;
  DWORD attributes = ::GetFileAttributesW(Wide(file));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return LastErrorOr(ERROR_ACCESS_DENIED);
  } else {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kErrorCantResolveFilename;  // put there meanwhile
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_ACCESS_DENIED;
    ScopedHandle handle(::CreateFileW(Wide(file), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle.valid() && ::GetFileInformationByHandle(handle.get(), &info) && info.nNumberOfLinks > 1) {
      // Replacing would cut the file from its other names.
      if (!OwnedByCurrentUser(file)) return ERROR_ACCESS_DENIED;
      return WriteInPlace(file, bytes);
    }
  }
  Replacement replaced = ReplaceThroughCopy(file, attributes, bytes);
  if (replaced.status.ok() || !replaced.in_place || attributes == INVALID_FILE_ATTRIBUTES) return replaced.status;
  return WriteInPlace(file, bytes);
}

std::vector<std::u16string> Win32SaveLeftovers(const std::u16string& path) {
  std::u16string file;
  if (!ResolveSaveTarget(path, &file).ok()) return {};
  const size_t name_start = NameStart(file);
  const std::u16string folder = file.substr(0, name_start);
  const std::u16string name = file.substr(name_start);
  WIN32_FIND_DATAW found{};
  std::u16string pattern = file + u".*" + std::u16string(kTempSuffix);
  HANDLE search = ::FindFirstFileW(Wide(pattern), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::vector<std::pair<uint64_t, std::u16string>> leftovers;
  do {
    std::u16string entry = FromWideText(found.cFileName, std::wcslen(found.cFileName));
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    if (!IsTempNameFor(entry, name)) continue;
    std::u16string leftover = folder + entry;
    if (!OwnedByCurrentUser(leftover)) continue;
    uint64_t written =
        (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
    leftovers.emplace_back(written, std::move(leftover));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(leftovers.begin(), leftovers.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::u16string> paths;
  for (auto& leftover : leftovers) paths.push_back(std::move(leftover.second));
  return paths;
}

}  // namespace zvxpp::os
