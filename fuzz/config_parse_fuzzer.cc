// Parses arbitrary bytes as a configuration, as OpenConfigFile does once it
// has read the file. Each input is parsed as given (mostly rejected by the
// integrity check) and again with its header repaired, so that mutations
// reach the sections behind the check. What the repaired parse holds is
// then written, parsed and written again: the two writes must agree except
// for the header fields the writer draws at random.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

std::vector<uint8_t> Saved(zvxpp::TPPCFileParse& config) {
  zvxpp::WriteStream out;
  config.SaveToStream(out);
  std::vector<uint8_t> bytes = out.Release();
  // Fillers, addends and sum drawn at random; zero still passes the check.
  for (size_t i = 4; i < 16; ++i) bytes[i] = 0;
  return bytes;
}

// False when the write-back was not compared: the parse filled in so many
// items past the end of the data (empty images, blocks, nodes; bounded, but
// slow to write and parse again) that the input is not worth keeping.
bool CheckWriteBackIsStable(zvxpp::TPPCFileParse& config, size_t input_size) {
  std::vector<uint8_t> first = Saved(config);
  if (first.size() > 4 * input_size + 4096) return false;
  std::vector<uint8_t> second = Saved(*zvxpp::ParseConfig(first));
  if (first != second) {
    std::fprintf(stderr, "write-back differs: %zu bytes, then %zu bytes\n", first.size(), second.size());
    std::abort();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  zvxpp::ParseConfig(input);
  if (size >= zvxpp::TPPCEncode::kSize) {
    std::vector<uint8_t> repaired(input.begin(), input.end());
    RepairHeader(repaired);
    // -1 keeps the input out of the corpus.
    if (!CheckWriteBackIsStable(*zvxpp::ParseConfig(repaired), size)) return -1;
  }
  return 0;
}
