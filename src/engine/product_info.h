// The host description handed to an engine with every successful load call.
#pragma once

#include <cstdint>
#include <string>

namespace zvxpp {

enum class HdProduct : uint8_t { kKal = 0, kVor = 1, kXu = 2, kZe = 3, kWy = 4, kPex = 5, kKalu = 6 };

// One record for both engine families. The HD engine keeps the product as
// its 8-bit code (a HdProduct value; any code is kept).
struct HostDescription {
  int32_t product_type = 0;
  int32_t licence = 1;
  int32_t trial_days = -1;
  int32_t user_kind = 0;
  std::u16string insur;
  std::u16string language;
  std::u16string version;
};

}  // namespace zvxpp
