/*
 * Splits and builds Windows-form path strings purely as text, without touching the file system.
 * LastDelimiter finds the last '\', '/' or drive colon, and the Extract functions and
 * ChangeFileExt cut the path around that position. JoinPath glues a folder and a name with a
 * single backslash.
 */
#include "platform/path_util.h"

namespace zvxpp {

bool IsPathDelimiter(char16_t c) { return c == u'\\' || c == u'/'; }

namespace {
// Scans from the end, so it returns the last separator, and it counts a drive colon as one:
// "C:a.txt" gives 1. Returns npos when there is none, and the callers then treat the whole path as
// a file name.
size_t LastDelimiter(std::u16string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathDelimiter(path[i - 1]) || path[i - 1] == u':') return i - 1;
  }
  return std::u16string_view::npos;
}
}  // namespace

std::u16string ExtractFilePath(std::u16string_view path) {
  size_t pos = LastDelimiter(path);
  return pos == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, pos + 1));
}

std::u16string ExtractFileDir(std::u16string_view path) {
  size_t pos = LastDelimiter(path);
  if (pos == std::u16string_view::npos) return {};
  // Keep the delimiter of a root ("C:\", "/").
  if (pos == 0 || (pos > 0 && path[pos - 1] == u':') || path[pos] == u':') {
    // Three root shapes keep their delimiter: "/x" gives "/", "C:\x" gives "C:\", and "C:x" (the
    // colon itself is the delimiter) gives "C:". Otherwise "C:\a\b" gives "C:\a".
    return std::u16string(path.substr(0, pos + 1));
  }
  return std::u16string(path.substr(0, pos));
}

std::u16string ExtractFileName(std::u16string_view path) {
  size_t pos = LastDelimiter(path);
  return std::u16string(pos == std::u16string_view::npos ? path : path.substr(pos + 1));
}

std::u16string ChangeFileExt(std::u16string_view path, std::u16string_view ext) {
  size_t name_start = LastDelimiter(path);
  name_start = name_start == std::u16string_view::npos ? 0 : name_start + 1;
  // A dot before the start of the name belongs to a folder. For example, "a.d\file" keeps its
  // whole text and gets `ext` appended, while "a.d\f.txt" becomes "a.d\f" + ext.
  size_t dot = path.rfind(u'.');
  std::u16string result(dot != std::u16string_view::npos && dot >= name_start ? path.substr(0, dot) : path);
  result += ext;
  return result;
}

std::u16string JoinPath(std::u16string_view dir, std::u16string_view name) {
  std::u16string result(dir);
  if (!result.empty() && !IsPathDelimiter(result.back())) result += u'\\';
  // Leading delimiters of `name` are dropped only when `result` is non-empty, so "C:\a" + "\b"
  // gives "C:\a\b" while "" + "\b" stays rooted as "\b".
  size_t skip = 0;
  while (skip < name.size() && IsPathDelimiter(name[skip]) && !result.empty()) ++skip;
  result += name.substr(skip);
  return result;
}

}  // namespace zvxpp
