#include "support/config_builder.h"

namespace zvxpp::testing {

ByteBuilder& ByteBuilder::N(uint32_t v, int width) {
  for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  return *this;
}

ByteBuilder& ByteBuilder::Raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ByteBuilder& ByteBuilder::Fill(size_t count, uint8_t value) {
  bytes_.insert(bytes_.end(), count, value);
  return *this;
}

ByteBuilder& ByteBuilder::Utf8(std::string_view text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return *this;
}

ByteBuilder& ByteBuilder::Utf16(std::u16string_view text) {
  for (char16_t c : text) U16(c);
  return *this;
}

ByteBuilder& ByteBuilder::Block(uint32_t flag, int flag_width, const std::vector<uint8_t>& data, int len_width) {
  if (flag_width > 0) N(flag, flag_width);
  N(static_cast<uint32_t>(data.size()), len_width);
  return Raw(data);
}

std::vector<uint8_t> BuildConfigFile(const std::vector<uint8_t>& sections, std::string_view marker,
                                     const HeaderFields& header) {
  ByteBuilder body;
  std::string padded(marker.substr(0, 36));
  padded.resize(36, '\0');
  body.Utf8(padded).Raw(sections);
  uint32_t total = static_cast<uint32_t>(20 + body.size());
  ByteBuilder file;
  file.U32(header.size.value_or(total))
      .U16(header.num1)
      .U16(header.add1)
      .U16(header.num2)
      .U16(header.add2)
      .U8(header.num3)
      .U24(header.sum.value_or(static_cast<uint32_t>(header.add1) + header.add2))
      .U32(header.num4)
      .Append(body);
  return file.bytes();
}

}  // namespace zvxpp::testing
