/*
 * Fills host values into configured URLs. Each parameter is found in the URL without regard to
 * case and gets its value inserted right after it. Then every star is replaced by a word.
 */
#include "engine/url_parameters.h"

#include <string>

#include "base/utf.h"

namespace zvxpp {

std::u16string FillUrlParameter(std::u16string_view url, std::u16string_view parameter, std::u16string_view value) {
  // The search runs on a lower-cased copy, which is why the parameter must already be lower-case.
  const size_t at = AsciiToLower(url).find(parameter);
  std::u16string result(url);
  if (at == std::u16string::npos || at == 0) return result;
  // Example: "x&USR=7" with "&usr=" and "2" gives "x&usr=27".
  result.replace(at, parameter.size(), std::u16string(parameter) + std::u16string(value));
  return result;
}

std::u16string ReplaceStars(std::u16string_view text, std::u16string_view word) {
  std::u16string result;
  result.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'*') {
      result.append(word);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

std::u16string HostUrl(std::u16string_view url, const HostSettings& host, std::u16string_view type_word,
                       std::u16string_view star_word) {
  if (url.empty()) return {};
  // The parameters are filled in this order, and each fill touches only the first occurrence.
  std::u16string filled = FillUrlParameter(url, u"&usr=", AsciiToUtf16(std::to_string(host.user_kind)));
  filled = FillUrlParameter(filled, u"&ver=", host.version_text);
  filled = FillUrlParameter(filled, u"&insur=", host.insur);
  filled = FillUrlParameter(filled, u"&type=", type_word);
  return ReplaceStars(filled, star_word);
}

}  // namespace zvxpp
