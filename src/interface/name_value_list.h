// The name=value list shared with the host (the ZvxList of the C ABI).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ZvxList {
  std::vector<std::u16string> lines;
};

namespace zvxpp {

using NameValueList = ZvxList;

// Position of the first line whose name part equals `name` in any case.
std::optional<size_t> FindName(const NameValueList& list, std::u16string_view name);
// Value of that line, or "" (a view into the list, valid until it changes).
std::u16string_view ValueOf(const NameValueList& list, std::u16string_view name);
// The result line rule: replace the first line's value or append name=value.
void SetValue(NameValueList& list, std::u16string_view name, std::u16string_view value);

// Frees a list the library handed to the host and clears the host's variable.
void FreeHostList(ZvxList** list);

// Reads a zero-terminated UTF-16 text; "" for NULL.
std::u16string_view TextFromHost(const char16_t* text);

}  // namespace zvxpp
