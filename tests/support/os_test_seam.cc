// What both backends' test seams share.
#include "support/os_test_seam.h"

namespace zvxpp::testing {
namespace {

// UTF-16LE with the terminating null character, as strings are stored.
std::vector<uint8_t> StoredText(std::u16string_view text) {
  // Each UTF-16 unit goes low byte first, then two zero bytes end the string; u"A" gives 41 00 00
  // 00.
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

}  // namespace

void TestRegistry::SetString(std::u16string_view sub_key, std::u16string_view name, std::u16string_view value,
                             uint32_t view) {
  // The type codes are the standard Windows registry value types, handed to each backend's Set
  // with the bytes.
  Set(sub_key, name, /*REG_SZ=*/1, StoredText(value), view);
}

void TestRegistry::SetExpandString(std::u16string_view sub_key, std::u16string_view name, std::u16string_view value,
                                   uint32_t view) {
  Set(sub_key, name, /*REG_EXPAND_SZ=*/2, StoredText(value), view);
}

void TestRegistry::SetDword(std::u16string_view sub_key, std::u16string_view name, uint32_t value, uint32_t view) {
  // Little-endian: 0x01020304 is stored as 04 03 02 01.
  Set(sub_key, name, /*REG_DWORD=*/4,
      {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
       static_cast<uint8_t>(value >> 24)},
      view);
}

void TestRegistry::SetQword(std::u16string_view sub_key, std::u16string_view name, uint64_t value, uint32_t view) {
  std::vector<uint8_t> bytes;
  // Eight bytes, least significant first.
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  Set(sub_key, name, /*REG_QWORD=*/11, bytes, view);
}

void TestRegistry::SetBinary(std::u16string_view sub_key, std::u16string_view name,
                             const std::vector<uint8_t>& value, uint32_t view) {
  // The bytes are stored unchanged, with no terminator added.
  Set(sub_key, name, /*REG_BINARY=*/3, value, view);
}

}  // namespace zvxpp::testing
