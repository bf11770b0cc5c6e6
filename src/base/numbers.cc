/*
 * Parses a UTF-16 text as a whole decimal integer. The text is narrowed to ASCII and an optional
 * leading "+" is dropped, then std::from_chars must consume every character without overflow, or
 * the result is empty.
 */
#include "base/numbers.h"

#include <charconv>
#include <string>

namespace zvxpp {
namespace {

template <class Int>
std::optional<Int> ParseInteger(std::u16string_view text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  // "+-5", "+", "-" and "" are refused. from_chars reads "-" itself, so "+12" gives 12, while "
  // 12" or "12x" give nothing.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return std::nullopt;
  }
  if (first == last || (*first == '-' && first + 1 == last)) return std::nullopt;
  Int value{};
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int32_t> ParseInteger32(std::u16string_view text) { return ParseInteger<int32_t>(text); }
std::optional<int64_t> ParseInteger64(std::u16string_view text) { return ParseInteger<int64_t>(text); }

}  // namespace zvxpp
