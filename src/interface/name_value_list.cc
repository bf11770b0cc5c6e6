#include "interface/name_value_list.h"

#include <charconv>
#include <iterator>

#include "base/utf.h"

namespace zvxpp {
namespace {

size_t LengthOf(ResultLines::Name name) {
  size_t length = 0;
  for (std::u16string_view part : name) length += part.size();
  return length;
}

// "name=" with room for `value_length` more units.
std::u16string LineStart(ResultLines::Name name, size_t value_length) {
  std::u16string line;
  line.reserve(LengthOf(name) + 1 + value_length);
  for (std::u16string_view part : name) line += part;
  line += u'=';
  return line;
}

}  // namespace

std::optional<size_t> FindName(const NameValueList& list, std::u16string_view name) {
  // A name part never holds '=', so such a name matches no line.
  if (name.find(u'=') != std::u16string_view::npos) return std::nullopt;
  for (size_t i = 0; i < list.lines.size(); ++i) {
    std::u16string_view line = list.lines[i];
    // The name part is everything before the first '=': the line matches when
    // it starts with `name` and '=' follows at once.
    if (line.size() > name.size() && line[name.size()] == u'=' &&
        EqualsIgnoreCase(line.substr(0, name.size()), name)) {
      return i;
    }
  }
  return std::nullopt;
}

std::u16string_view ValueOf(const NameValueList& list, std::u16string_view name) {
  auto index = FindName(list, name);
  if (!index) return {};
  std::u16string_view line = list.lines[*index];
  return line.substr(line.find(u'=') + 1);
}

void SetValue(NameValueList& list, std::u16string_view name, std::u16string_view value) {
  std::u16string line(name);
  line += u'=';
  line += value;
  if (auto index = FindName(list, name)) {
    list.lines[*index] = std::move(line);
  } else {
    list.lines.push_back(std::move(line));
  }
}

void ResultLines::Text(Name name, std::u16string_view value) {
  std::u16string line = LineStart(name, value.size());
  line += value;
  list_.lines.push_back(std::move(line));
}

void ResultLines::Decimal(Name name, int64_t value) {
  char digits[24];  // 20 digits and a sign at most
  const std::to_chars_result end = std::to_chars(std::begin(digits), std::end(digits), value);
  const auto count = static_cast<size_t>(end.ptr - digits);
  std::u16string line = LineStart(name, count);
  line.append(digits, end.ptr);
  list_.lines.push_back(std::move(line));
}

void FreeHostList(ZvxList** list) {
  if (list == nullptr || *list == nullptr) return;
  ZvxList* held = *list;
  *list = nullptr;
  delete held;
}

std::u16string_view TextFromHost(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

}  // namespace zvxpp
