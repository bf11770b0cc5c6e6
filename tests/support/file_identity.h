// What makes a file the file it is beyond its content (owner, group and mode
// on posix; the access list on Windows), set and read through the
// system itself: one source per backend.
#pragma once

#include <string>

namespace zvxpp::testing {

// Gives the file an identity other than the one a new file of this process
// gets (posix: owner and group 12345 and mode 0640, which needs root;
// Windows: an explicit protected access list). False where that cannot be
// done here.
bool GiveForeignIdentity(const std::u16string& path);

// The file's identity as text, empty when it cannot be read.
std::string IdentityOf(const std::u16string& path);

}  // namespace zvxpp::testing
