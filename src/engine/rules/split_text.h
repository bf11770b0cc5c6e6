// Splitting of condition and mark entry texts into fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zvxpp {

// Cuts `text` at every `delimiter`. Empty pieces stay; a delimiter at the very
// end adds one empty last piece; an empty text gives no pieces. A piece that
// begins with '"' is a quoted string: it runs to its closing quote (a
// delimiter inside belongs to it), the quotes are removed and a doubled quote
// inside stands for one; text after the closing quote up to the next
// delimiter starts a piece of its own. No white space is trimmed.
std::vector<std::u16string> SplitText(std::u16string_view text, char16_t delimiter);

}  // namespace zvxpp
