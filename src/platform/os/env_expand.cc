/*
 * Expands %NAME% references in a single left-to-right pass. Text between references is copied as
 * is; each name goes to `lookup` once, and a name it does not know is kept together with its
 * percent signs, so "a%X%b" with X=1 gives "a1b".
 */
#include "platform/os/env_expand.h"

#include <algorithm>

namespace zvxpp::os {

std::u16string ExpandEnvironmentText(std::u16string_view text, const EnvironmentLookup& lookup) {
  std::u16string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find(u'%', pos);
    if (open == std::u16string_view::npos) break;
    out += text.substr(pos, open - pos);
    size_t close = text.find(u'%', open + 1);
    // A "%" with no closing one stops the loop, and the tail copy below writes it and the rest of
    // the text unchanged.
    if (close == std::u16string_view::npos) {
      pos = open;
      break;
    }
    std::u16string_view name = text.substr(open + 1, close - open - 1);
    std::optional<std::u16string> value;
    // In "%%" the name is empty, so `lookup` is never asked and both signs are kept.
    if (!name.empty()) value = lookup(name);
    if (value) {
      out += *value;
    } else {
      out += text.substr(open, close - open + 1);
    }
    pos = close + 1;
  }
  out += text.substr(std::min(pos, text.size()));
  return out;
}

}  // namespace zvxpp::os
