#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"

namespace zvxpp {
namespace {

TEST(UtfTest, Utf8OrLatin1DecodesWellFormedSequencesAndTakesOtherBytesAsLatin1) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::u16string expected;
  } cases[] = {
      {"ascii and two-byte", {'a', 0xC3, 0xBC}, u"a\u00FC"},
      {"four-byte", {0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},
      {"lone Latin-1 byte", {0xFC, 'x'}, u"\u00FCx"},
      {"sequence cut at the end", {'a', 0xC3}, u"a\u00C3"},
      {"encoded surrogate", {0xED, 0xA0, 0x80}, u"\u00ED\u00A0\u0080"},
      {"overlong", {0xC0, 0xAF}, u"\u00C0\u00AF"},
      {"empty", {}, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8OrLatin1ToUtf16(c.bytes), c.expected);
  }
}

TEST(UtfTest, CodePointsWalkSurrogatePairsAsOne) {
  const std::u16string text = u"a\U0001F600\xD800z";
  std::u16string copy;
  std::vector<uint32_t> points;
  for (size_t i = 0; i < text.size();) {
    points.push_back(NextCodePoint(text, i));
    AppendCodePoint(copy, points.back());
  }
  EXPECT_EQ(points, (std::vector<uint32_t>{'a', 0x1F600, 0xD800, 'z'}));
  EXPECT_EQ(copy, text);
}

}  // namespace
}  // namespace zvxpp
