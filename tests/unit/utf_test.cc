/*
 * Checks the text conversions in base/utf.h. A UTF-8 decoder falls back to Latin-1 byte by byte,
 * and a strict decoder is compared against utfcpp's replace_invalid on random input. The tests
 * also cover code-point walking and appending over UTF-16, the ASCII check, and UTF-16 in both
 * byte orders. Table cases and a fixed-seed random loop trace the output for well-formed and
 * malformed bytes.
 */
#include <gtest/gtest.h>
#include <utf8.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "base/utf.h"

namespace zvxpp {
namespace {

TEST(UtfTest, Utf8OrLatin1DecodesWellFormedSequencesAndTakesOtherBytesAsLatin1) {
  // Any byte that starts no complete, valid sequence becomes the Latin-1 character of the same
  // value. For example, the overlong 0xC0 0xAF gives U+00C0 U+00AF, and a lone 0xC3 at the end
  // gives U+00C3.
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
  // NextCodePoint advances i itself, by two units for the surrogate pair and by one otherwise,
  // which is why the loop has no increment.
  for (size_t i = 0; i < text.size();) {
    points.push_back(NextCodePoint(text, i));
    AppendCodePoint(copy, points.back());
  }
  // The lone high surrogate comes back as its own value 0xD800, and appending every point again
  // rebuilds the text unit for unit.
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
    // 0xFF begins no sequence, so the strict decoder gives U+FFFD here where the Latin-1 fallback
    // would keep the byte.
    EXPECT_EQ(Utf8ToUtf16(ascii + "\xFFx"), wide + u"\uFFFDx") << offset;
    EXPECT_FALSE(IsAscii(Bytes(ascii + "\x80" + ascii))) << offset;
    EXPECT_TRUE(IsAscii(Bytes(ascii + "\x7F"))) << offset;
    EXPECT_EQ(AsciiBytesToUtf16(Bytes(ascii + "\x7F")), wide + u"\x7F") << offset;
  }
}

// Malformed UTF-8 decodes as utfcpp's replace_invalid repairs it.
TEST(UtfTest, MalformedSequencesAsReplaceInvalidRepairsThem) {
  // replace_invalid first turns every invalid sequence into the replacement character. Only then
  // is the text valid for the unchecked conversion to UTF-16.
  auto reference = [](const std::string& text) {
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::u16string out;
    utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
  };
  // Leads of every length, continuation bytes, overlong and surrogate
  // leads, bytes past U+10FFFF and bytes that begin nothing.
  const uint8_t alphabet[] = {0x41, 0x80, 0x82, 0x98, 0x9F, 0xA0, 0xA9, 0xAC, 0xBF, 0xC0, 0xC1, 0xC2,
                              0xC3, 0xE0, 0xE2, 0xED, 0xF0, 0xF4, 0x90, 0xF5, 0xF8, 0xFF};
  // The fixed seed makes the 20000 strings the same on every run. The upper bits after the shift
  // are used because the low bits of this generator repeat quickly.
  uint32_t seed = 1;
  for (int i = 0; i < 20000; ++i) {
    std::string text(i % 4 == 0 ? "ascii " : "");
    seed = seed * 1103515245u + 12345u;
    // Each string gets 0 to 9 bytes drawn from the alphabet, and every fourth string starts with
    // an ASCII prefix.
    for (uint32_t n = (seed >> 16) % 10; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>(alphabet[(seed >> 16) % sizeof(alphabet)]);
    }
    ASSERT_EQ(Utf8ToUtf16(text), reference(text)) << testing::PrintToString(text);
  }
}

TEST(UtfTest, Utf16InBothByteOrders) {
  const std::u16string text = u"aé€\U0001F600";
  // The leading 0xAA checks that AppendUtf16Le adds after existing bytes, and subspan(1) skips it
  // when decoding.
  std::vector<uint8_t> le = {0xAA};
  AppendUtf16Le(le, text);
  EXPECT_EQ(std::string(le.begin() + 1, le.end()), StringToUtf16Le(text));
  EXPECT_EQ(Utf16LeToString(std::span(le).subspan(1)), text);

  std::vector<uint8_t> be;
  // The big-endian bytes are built by hand, high byte first for each unit, so the supplementary
  // character's surrogate pair takes four bytes.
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
