// The name=value list shared with the host (the ZvxList of the C ABI).
#pragma once

#include <cstdint>
#include <initializer_list>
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

// Writes the lines of a fresh result list in order. The names of one result
// are distinct, so every line is appended (SetValue's replace rule would
// find nothing to replace) and built in a single allocation.
class ResultLines {
 public:
  // A name given in parts is their concatenation.
  using Name = std::initializer_list<std::u16string_view>;

  // `expected`: about how many lines will be added (capacity only).
  ResultLines(NameValueList& list, size_t expected) : list_(list) { list_.lines.reserve(list_.lines.size() + expected); }

  void Text(Name name, std::u16string_view value);
  // The value in decimal, with a leading '-' when negative.
  void Decimal(Name name, int64_t value);
  // "True" or "False".
  void Bool(Name name, bool value) { Text(name, value ? u"True" : u"False"); }
  // The address as the decimal number a host converts back to a pointer.
  void Address(Name name, const void* address) { Decimal(name, reinterpret_cast<intptr_t>(address)); }

 private:
  NameValueList& list_;
};

// Frees a list the library handed to the host and clears the host's variable.
void FreeHostList(ZvxList** list);

// Reads a zero-terminated UTF-16 text; "" for NULL.
std::u16string_view TextFromHost(const char16_t* text);

}  // namespace zvxpp
