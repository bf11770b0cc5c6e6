// The host description handed to an engine with every successful load call.
#pragma once

#include <cstdint>
#include <string>

namespace zvxpp {

enum class THdProduct : uint8_t { ptKAL = 0, ptVOR = 1, ptXU = 2, ptZE = 3, ptWY = 4, ptPEX = 5, ptKALU = 6 };

// One record for both engine families. The HD engine keeps the product as
// its 8-bit code (a THdProduct value; any code is kept).
struct HostDescription {
  int32_t nPt = 0;
  int32_t nLicense = 1;
  int32_t nTrialDay = -1;
  int32_t nUsr = 0;
  std::u16string sInsur;
  std::u16string sLan;
  std::u16string sVersion;
};

}  // namespace zvxpp
