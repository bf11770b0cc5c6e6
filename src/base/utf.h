// UTF-8 and UTF-16 conversions. Invalid input never fails: malformed
// sequences decode to U+FFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zvxpp {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::u16string Utf8ToUtf16(std::span<const uint8_t> bytes);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Decodes UTF-16 little-endian bytes; an odd trailing byte is ignored.
std::u16string Utf16LeToString(std::span<const uint8_t> bytes);
// Decodes UTF-16 big-endian bytes; an odd trailing byte is ignored.
std::u16string Utf16BeToString(std::span<const uint8_t> bytes);
// Encodes as UTF-16 little-endian bytes without terminator or byte-order mark.
std::string StringToUtf16Le(std::u16string_view text);
// Appends `text` to `out` as UTF-16 little-endian bytes.
void AppendUtf16Le(std::vector<uint8_t>& out, std::u16string_view text);

// True when every byte is below 0x80.
bool IsAscii(std::span<const uint8_t> bytes);
// One character per byte. REQUIRES: IsAscii(bytes).
std::u16string AsciiBytesToUtf16(std::span<const uint8_t> bytes);

// Well-formed UTF-8 sequences decoded, every other byte taken as its Latin-1
// character (how a UTF-8 system reads text of unknown encoding).
std::u16string Utf8OrLatin1ToUtf16(std::span<const uint8_t> bytes);

// The code point at `i` of `text` (a surrogate pair read as one; a lone
// surrogate as itself); advances `i` past it. REQUIRES: i < text.size().
uint32_t NextCodePoint(std::u16string_view text, size_t& i);
// Appends `cp` (at most 0x10FFFF) as one or two UTF-16 units.
void AppendCodePoint(std::u16string& out, uint32_t cp);

// True when `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::span<const uint8_t> bytes);

// ASCII-only case folding, as used for keys, codes and switches.
char16_t AsciiLower(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
std::u16string AsciiToLower(std::u16string_view text);

// Convenience for literals and numbers in logs.
std::u16string AsciiToUtf16(std::string_view ascii);

}  // namespace zvxpp
