/*
 * Converts between UTF-8, UTF-16 and byte-ordered UTF-16 bytes without ever failing. AsciiPrefix
 * lets Utf8ToUtf16 and IsAscii pass the leading ASCII run eight bytes at a time. Malformed UTF-8
 * becomes U+FFFD in Utf8ToUtf16 but one Latin-1 character per byte in Utf8OrLatin1ToUtf16. Lone
 * surrogates become U+FFFD on the way to UTF-8, and the case helpers fold only A to Z.
 */
#include "base/utf.h"

#include <utf8.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace zvxpp {

namespace {

// The length of the ASCII run at the start of `bytes`, eight bytes a step.
size_t AsciiPrefix(std::span<const uint8_t> bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    // memcpy reads the eight bytes whatever their alignment. A word with any high bit stops the
    // loop, and the byte loop then finds the exact spot. Example: 10 ASCII bytes take one word
    // step and two byte steps, giving 10.
    std::memcpy(&word, bytes.data() + i, sizeof(word));
    if ((word & kHighBits) != 0) break;
  }
  while (i < bytes.size() && bytes[i] < 0x80) ++i;
  return i;
}

void AppendAscii(std::u16string& out, std::span<const uint8_t> bytes) {
  size_t start = out.size();
  out.resize(start + bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(start));
}

// Appends the UTF-8 text [p, end) decoded. Each malformed sequence becomes
// one U+FFFD and is passed over as utf8::replace_invalid passes it: a byte
// that cannot begin a sequence alone, any other with the continuation bytes
// that follow it. One pass, straight into `out`: a UTF-8 text never has
// more UTF-16 units than bytes.
void AppendUtf8(std::u16string& out, const char* p, const char* end) {
  size_t used = out.size();
  // Sizes the output at one unit per byte up front so out.data() can be written directly. The
  // final resize trims it to what was used.
  out.resize(used + static_cast<size_t>(end - p));
  while (p != end) {
    const char* invalid = utf8::find_invalid(p, end);
    // utf8to16 converts only the valid run before `invalid` and returns its write position, from
    // which `used` is recomputed.
    used = static_cast<size_t>(utf8::unchecked::utf8to16(p, invalid, out.data() + used) - out.data());
    if (invalid == end) break;
    out[used++] = u'\uFFFD';
    const auto lead = static_cast<uint8_t>(*invalid);
    // Example: in "a\xE4b" the E4 can begin a sequence, so any continuation bytes after it are
    // skipped too; here there are none, so "b" survives. "\x80\x80" gives two U+FFFD, since a
    // continuation byte is passed over alone.
    const bool can_begin = (lead & 0xC0) != 0x80 && lead < 0xF8;
    p = invalid + 1;
    if (can_begin) {
      while (p != end && (static_cast<uint8_t>(*p) & 0xC0) == 0x80) ++p;
    }
  }
  out.resize(used);
}

// Decodes UTF-16 in the byte order of `kLittle`; an odd trailing byte is ignored.
template <bool kLittle>
std::u16string Utf16ToString(std::span<const uint8_t> bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  if (out.empty()) return out;
  // When the wanted order is the host's, the bytes are copied as they are; otherwise each unit is
  // assembled. Example: little-endian bytes 41 00 42 give "A", and the odd 42 is dropped.
  if constexpr (kLittle == (std::endian::native == std::endian::little)) {
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
  } else {
    for (size_t i = 0; i < out.size(); ++i) {
      uint8_t low = bytes[2 * i + (kLittle ? 0 : 1)];
      uint8_t high = bytes[2 * i + (kLittle ? 1 : 0)];
      out[i] = static_cast<char16_t>(low | (high << 8));
    }
  }
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  // ASCII, the common case, is copied as it is; a sequence can only begin
  // where the ASCII run ends.
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  size_t ascii = AsciiPrefix(bytes);
  std::u16string out;
  out.reserve(utf8.size());
  AppendAscii(out, bytes.first(ascii));
  AppendUtf8(out, utf8.data() + ascii, utf8.data() + utf8.size());
  return out;
}

std::u16string Utf8ToUtf16(std::span<const uint8_t> bytes) {
  return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::u16string Utf8OrLatin1ToUtf16(std::span<const uint8_t> bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const char* p = reinterpret_cast<const char*>(bytes.data());
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* invalid = utf8::find_invalid(p, end);
    utf8::unchecked::utf8to16(p, invalid, std::back_inserter(out));
    if (invalid == end) break;
    // Example: "caf\xE9" has E9 with no continuation byte, so it becomes U+00E9 and decoding
    // resumes after it.
    out += static_cast<char16_t>(static_cast<uint8_t>(*invalid));
    p = invalid + 1;
  }
  return out;
}

uint32_t NextCodePoint(std::u16string_view text, size_t& i) {
  uint32_t cp = text[i++];
  if (cp >= 0xD800 && cp <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i moves on by two.
    cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00u);
  }
  return cp;
}

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp >= 0x10000) {
    // The reverse of NextCodePoint: 0x1F600 less 0x10000 is 0xF600, which gives 0xD800 + 0x3D and
    // 0xDC00 + 0x200.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate is never passed to unchecked::append, so the output holds no encoded
      // surrogate.
      cp = 0xFFFD;  // lone surrogate
    }
    utf8::unchecked::append(cp, std::back_inserter(out));
  }
  return out;
}

std::u16string Utf16LeToString(std::span<const uint8_t> bytes) { return Utf16ToString<true>(bytes); }

std::u16string Utf16BeToString(std::span<const uint8_t> bytes) { return Utf16ToString<false>(bytes); }

std::string StringToUtf16Le(std::u16string_view text) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    out[2 * i] = static_cast<char>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return out;
}

void AppendUtf16Le(std::vector<uint8_t>& out, std::u16string_view text) {
  size_t start = out.size();
  out.resize(start + text.size() * 2);
  uint8_t* p = out.data() + start;
  for (char16_t c : text) {
    *p++ = static_cast<uint8_t>(c & 0xFF);
    *p++ = static_cast<uint8_t>(c >> 8);
  }
}

bool IsAscii(std::span<const uint8_t> bytes) { return AsciiPrefix(bytes) == bytes.size(); }

std::u16string AsciiBytesToUtf16(std::span<const uint8_t> bytes) {
  std::u16string out;
  AppendAscii(out, bytes);
  return out;
}

bool IsValidUtf8(std::span<const uint8_t> bytes) {
  return utf8::is_valid(bytes.begin(), bytes.end());
}

// Only A to Z are folded; any other unit, accented letters included, compares as it is.
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::u16string AsciiToLower(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = AsciiLower(c);
  return out;
}

std::u16string AsciiToUtf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace zvxpp
