// Writes configuration bytes straight from the documented layout, without
// the library's writer, so a symmetric reader/writer mistake cannot hide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zvxpp::testing {

// Little-endian field writer for fixtures.
class ByteBuilder {
 public:
  ByteBuilder& U8(uint32_t v) { return N(v, 1); }
  ByteBuilder& U16(uint32_t v) { return N(v, 2); }
  ByteBuilder& U24(uint32_t v) { return N(v, 3); }
  ByteBuilder& U32(uint32_t v) { return N(v, 4); }
  // The low `width` bytes of `v`.
  ByteBuilder& N(uint32_t v, int width);
  ByteBuilder& Raw(const std::vector<uint8_t>& bytes);
  ByteBuilder& Fill(size_t count, uint8_t value);
  ByteBuilder& Utf8(std::string_view text);
  // UTF-16LE without terminator.
  ByteBuilder& Utf16(std::u16string_view text);
  // A block: flag (flag_width bytes, none when 0), length (len_width), data.
  ByteBuilder& Block(uint32_t flag, int flag_width, const std::vector<uint8_t>& data, int len_width);
  ByteBuilder& Append(const ByteBuilder& other) { return Raw(other.bytes()); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

inline constexpr std::string_view kCurrentMarker = "9c02ec63-6bed-40a8-b782-603d46484666";

// Header fields of a fixture file; unset ones take valid values.
struct HeaderFields {
  std::optional<uint32_t> size;  // default: the real file size
  uint16_t num1 = 0x1111;
  uint16_t add1 = 1000;
  uint16_t num2 = 0x2222;
  uint16_t add2 = 2000;
  uint8_t num3 = 0x33;
  std::optional<uint32_t> sum;  // default: add1 + add2
  uint32_t num4 = 0;
};

// header + 36-byte marker + `sections`.
std::vector<uint8_t> BuildConfigFile(const std::vector<uint8_t>& sections, std::string_view marker = kCurrentMarker,
                                     const HeaderFields& header = {});

}  // namespace zvxpp::testing
