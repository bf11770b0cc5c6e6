// Intake of the host description from its name=value list.
#pragma once

#include <optional>
#include <string>

#include "engine/product_info.h"
#include "interface/name_value_list.h"

namespace zvxpp {

// The description as read: numbers with their defaults, texts absent when
// the value is missing, 0 or not a number.
struct HostDescription {
  int32_t nPt = 0;
  int32_t nLicense = 1;
  int32_t nTrialDay = -1;
  int32_t nUsr = 0;
  std::optional<std::u16string> sInsur;
  std::optional<std::u16string> sLan;
  std::optional<std::u16string> sVersion;
};

// Reads the seven members. The text members are read from the host's
// memory at the decimal addresses the list carries.
HostDescription ReadHostDescription(const NameValueList* list);

}  // namespace zvxpp
