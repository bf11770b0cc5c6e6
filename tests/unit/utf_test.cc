#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"

namespace zvxpp {
namespace {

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
