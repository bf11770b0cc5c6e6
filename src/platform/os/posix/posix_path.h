// Windows-form paths as posix paths: every '\' reads as '/'.
#pragma once

#include <string>

#include "base/utf.h"

namespace zvxpp::os {

inline std::string NativePath(const std::u16string& path) {
  std::string native = Utf16ToUtf8(path);
  for (auto& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace zvxpp::os
