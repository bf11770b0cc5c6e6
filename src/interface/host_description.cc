#include "interface/host_description.h"

#include "base/numbers.h"

namespace zvxpp {
namespace {

int32_t NumberOr(const NameValueList& list, std::u16string_view name, int32_t fallback) {
  return ParseInteger32(ValueOf(list, name)).value_or(fallback);
}

// The peer speaks addresses: the host keeps the text valid during the call.
std::optional<std::u16string> TextAt(const NameValueList& list, std::u16string_view name) {
  auto address = ParseInteger64(ValueOf(list, name));
  if (!address || *address == 0) return std::nullopt;
  const auto* text = reinterpret_cast<const char16_t*>(static_cast<intptr_t>(*address));
  return std::u16string(text);
}

}  // namespace

HostDescription ReadHostDescription(const NameValueList* list) {
  HostDescription description;
  if (list == nullptr) return description;
  description.nPt = NumberOr(*list, u"nPt", 0);
  description.nLicense = NumberOr(*list, u"nLicense", 1);
  description.nTrialDay = NumberOr(*list, u"nTrialDay", -1);
  description.nUsr = NumberOr(*list, u"nUsr", 0);
  description.sInsur = TextAt(*list, u"sInsur");
  description.sLan = TextAt(*list, u"sLan");
  description.sVersion = TextAt(*list, u"sVersion");
  return description;
}

}  // namespace zvxpp
