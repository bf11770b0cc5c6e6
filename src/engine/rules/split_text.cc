#include "engine/rules/split_text.h"

namespace zvxpp {
namespace {

constexpr char16_t kQuote = u'"';

// Reads a quoted string starting at text[pos] (the opening quote); leaves
// `pos` after the closing quote, or at the end when there is none.
std::u16string ReadQuoted(std::u16string_view text, size_t& pos) {
  std::u16string piece;
  ++pos;
  while (pos < text.size()) {
    char16_t c = text[pos];
    if (c == kQuote) {
      if (pos + 1 < text.size() && text[pos + 1] == kQuote) {
        piece.push_back(kQuote);
        pos += 2;
        continue;
      }
      ++pos;
      return piece;
    }
    piece.push_back(c);
    ++pos;
  }
  return piece;
}

}  // namespace

std::vector<std::u16string> SplitText(std::u16string_view text, char16_t delimiter) {
  std::vector<std::u16string> pieces;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      pieces.push_back(ReadQuoted(text, pos));
    } else {
      size_t end = text.find(delimiter, pos);
      if (end == std::u16string_view::npos) end = text.size();
      pieces.emplace_back(text.substr(pos, end - pos));
      pos = end;
    }
    if (pos < text.size() && text[pos] == delimiter) {
      ++pos;
      if (pos == text.size()) pieces.emplace_back();
    }
  }
  return pieces;
}

}  // namespace zvxpp
