// posix: owner, group and mode.
#include <sys/stat.h>
#include <unistd.h>

#include "base/utf.h"
#include "support/file_identity.h"

namespace zvxpp::testing {
namespace {

// Used as both the owner and the group id, so the file differs in both from one this process
// creates as root.
constexpr uid_t kForeignId = 12345;

// Backslashes become slashes, so Windows-style test paths name the same posix file.
std::string Native(const std::u16string& path) {
  std::string native = Utf16ToUtf8(path);
  for (auto& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace

bool GiveForeignIdentity(const std::u16string& path) {
  std::string native = Native(path);
  // Without an effective uid of 0 nothing is changed and the answer is false; a failed chown skips
  // chmod.
  return ::geteuid() == 0 && ::chown(native.c_str(), kForeignId, kForeignId) == 0 && ::chmod(native.c_str(), 0640) == 0;
}

std::string IdentityOf(const std::u16string& path) {
  struct stat st {};
  if (::stat(Native(path).c_str(), &st) != 0) return {};
  // The mask drops the file-type bits, and the mode prints in decimal, so 0640 reads as 416.
  return "owner " + std::to_string(st.st_uid) + " group " + std::to_string(st.st_gid) + " mode " +
         std::to_string(st.st_mode & 07777);
}

}  // namespace zvxpp::testing
