/*
 * Table test of SplitText. An empty text gives no pieces, empty and space-padded pieces are kept,
 * and a piece starting with a quote is unquoted with doubled quotes collapsed. An unclosed quote
 * runs to the end, and text right after a closing quote becomes a piece of its own.
 */
#include "engine/rules/split_text.h"

#include <gtest/gtest.h>

namespace zvxpp {
namespace {

struct SplitCase {
  std::u16string text;
  char16_t delimiter;
  std::vector<std::u16string> pieces;
};

TEST(SplitTextTest, StrictPiecesAndQuotes) {
  const SplitCase cases[] = {
      {u"", u';', {}},
      {u"a", u';', {u"a"}},
      {u"a;b;c", u';', {u"a", u"b", u"c"}},
      {u"a;;c", u';', {u"a", u"", u"c"}},
      {u";a", u';', {u"", u"a"}},
      {u"a;", u';', {u"a", u""}},
      {u";", u';', {u"", u""}},
      {u" a ; b ", u';', {u" a ", u" b "}},
      {u"\"a;b\";c", u';', {u"a;b", u"c"}},
      {u"\"say \"\"hi\"\"\";x", u';', {u"say \"hi\"", u"x"}},
      {u"\"open;end", u';', {u"open;end"}},
      {u"\"ab\"cd;e", u';', {u"ab", u"cd", u"e"}},
      {u"a\"b;c", u';', {u"a\"b", u"c"}},
      {u"Shown=systimefloat", u'=', {u"Shown", u"systimefloat"}},
      {u"=x", u'=', {u"", u"x"}},
      {u"k=", u'=', {u"k", u""}},
  };
  for (const auto& c : cases) {
    // Narrows each UTF-16 unit to char, which is enough for these ASCII cases.
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(SplitText(c.text, c.delimiter), c.pieces);
  }
}

}  // namespace
}  // namespace zvxpp
