// Parses arbitrary bytes as a configuration, as OpenConfigFile does once it
// has read the file. Each input is parsed as given (mostly rejected by the
// integrity check) and again with its header repaired, so that mutations
// reach the sections behind the check.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "container/uPPCFileParse.h"

namespace {

// Sets the size field to the real size and the sum to the two addends.
void RepairHeader(std::vector<uint8_t>& bytes) {
  const auto size = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
  const uint32_t add1 = bytes[6] | (bytes[7] << 8);
  const uint32_t add2 = bytes[10] | (bytes[11] << 8);
  const uint32_t sum = add1 + add2;
  for (int i = 0; i < 3; ++i) bytes[13 + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  zvxpp::ParseConfig(input);
  if (size >= zvxpp::TPPCEncode::kSize) {
    std::vector<uint8_t> repaired(input.begin(), input.end());
    RepairHeader(repaired);
    zvxpp::ParseConfig(repaired);
  }
  return 0;
}
