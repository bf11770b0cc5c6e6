#include "container/block_bytes.h"

#include <algorithm>

namespace zvxpp {

BlockBytes BlockBytes::Refer(const FileBuffer& buffer, std::span<const uint8_t> bytes) {
  if (buffer == nullptr || bytes.empty()) return BlockBytes(bytes);
  BlockBytes result;
  result.keeper_ = buffer;
  result.view_ = bytes;
  return result;
}

bool BlockBytes::Equal(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void BlockBytes::Own(std::vector<uint8_t> bytes) {
  if (bytes.empty()) {
    *this = BlockBytes();
    return;
  }
  keeper_ = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  owned_ = true;
  Refresh();
}

std::vector<uint8_t>& BlockBytes::Mutable() {
  if (!Exclusive()) Own(std::vector<uint8_t>(begin(), end()));
  if (keeper_ == nullptr) {
    keeper_ = std::make_shared<std::vector<uint8_t>>();
    owned_ = true;
  }
  // Made by Own above (or by an earlier copy of it) as a non-const vector
  // that nothing else refers to.
  return const_cast<std::vector<uint8_t>&>(*keeper_);
}

void BlockBytes::resize(size_t count, uint8_t value) {
  if (count == size()) return;
  Mutable().resize(count, value);
  Refresh();
}

void BlockBytes::push_back(uint8_t value) {
  Mutable().push_back(value);
  Refresh();
}

}  // namespace zvxpp
