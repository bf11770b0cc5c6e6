#include "interface/name_value_list.h"

#include "base/utf.h"

namespace zvxpp {
namespace {

std::u16string_view NamePart(std::u16string_view line) { return line.substr(0, line.find(u'=')); }

}  // namespace

std::optional<size_t> FindName(const NameValueList& list, std::u16string_view name) {
  for (size_t i = 0; i < list.lines.size(); ++i) {
    const std::u16string& line = list.lines[i];
    if (line.find(u'=') != std::u16string::npos && EqualsIgnoreCase(NamePart(line), name)) return i;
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
