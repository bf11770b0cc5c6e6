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

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// ASCII runs are taken several bytes at a time: a sequence at any offset,
// on either side of a word boundary, must still be found.
TEST(UtfTest, NonAsciiIsFoundAtEveryOffset) {
  for (size_t offset = 0; offset < 20; ++offset) {
    const std::string ascii(offset, 'a');
    const std::u16string wide(offset, u'a');
    EXPECT_EQ(Utf8ToUtf16(ascii + "\xC3\xA9x"), wide + u"éx") << offset;
    EXPECT_EQ(Utf8ToUtf16(ascii + "\xFFx"), wide + u"\uFFFDx") << offset;
    EXPECT_FALSE(IsAscii(Bytes(ascii + "\x80" + ascii))) << offset;
    EXPECT_TRUE(IsAscii(Bytes(ascii + "\x7F"))) << offset;
    EXPECT_EQ(AsciiBytesToUtf16(Bytes(ascii + "\x7F")), wide + u"\x7F") << offset;
  }
}

TEST(UtfTest, Utf16InBothByteOrders) {
  const std::u16string text = u"aé€\U0001F600";
  std::vector<uint8_t> le = {0xAA};
  AppendUtf16Le(le, text);
  EXPECT_EQ(std::string(le.begin() + 1, le.end()), StringToUtf16Le(text));
  EXPECT_EQ(Utf16LeToString(std::span(le).subspan(1)), text);

  std::vector<uint8_t> be;
  for (char16_t c : text) {
    be.push_back(static_cast<uint8_t>(c >> 8));
    be.push_back(static_cast<uint8_t>(c & 0xFF));
  }
  be.push_back(0x12);  // an odd trailing byte is ignored
  EXPECT_EQ(Utf16BeToString(be), text);
  EXPECT_EQ(Utf16BeToString({}), u"");
}

}  // namespace
}  // namespace zvxpp
