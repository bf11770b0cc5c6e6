#include "interface/name_value_list.h"

#include "base/utf.h"

namespace zvxpp {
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
