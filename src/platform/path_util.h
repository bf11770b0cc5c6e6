// Text operations on Windows-form paths; both '\' and '/' separate folders.
#pragma once

#include <string>
#include <string_view>

namespace zvxpp {

bool IsPathDelimiter(char16_t c);
// The folder part without the trailing delimiter ("" when there is none).
std::u16string ExtractFileDir(std::u16string_view path);
// The folder part with its trailing delimiter ("" when there is none).
std::u16string ExtractFilePath(std::u16string_view path);
std::u16string ExtractFileName(std::u16string_view path);
// Replaces the extension (from the last '.' of the file name) by `ext`,
// which includes its dot; appends it when the name has none.
std::u16string ChangeFileExt(std::u16string_view path, std::u16string_view ext);
// `dir` and `name` joined by exactly one '\'.
std::u16string JoinPath(std::u16string_view dir, std::u16string_view name);

}  // namespace zvxpp
