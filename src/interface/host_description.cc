#include "interface/host_description.h"

#include <optional>

#include "base/numbers.h"
#include "platform/os/os.h"

namespace zvxpp {
namespace {

int32_t NumberOr(const NameValueList& list, std::u16string_view name, int32_t fallback) {
  return ParseInteger32(ValueOf(list, name)).value_or(fallback);
}

// Longest host text taken, in UTF-16 units: a language code, a version and
// a tag are short, so memory without a terminator this far is no text.
constexpr size_t kMaxHostTextUnits = 32768;

// The peer speaks addresses: the host keeps the text valid during the call.
// A number that is no readable text (a careless host's "1033") is none.
std::optional<std::u16string> TextAt(const NameValueList& list, std::u16string_view name) {
  auto address = ParseInteger64(ValueOf(list, name));
  if (!address || *address == 0) return std::nullopt;
  return os::Process().ReadTextAt(*address, kMaxHostTextUnits);
}

// The text at the address of member `name`, else the family's fallback.
std::u16string TextOf(const NameValueList& list, std::u16string_view name, EngineKind kind,
                      std::u16string_view pm_default) {
  if (auto text = TextAt(list, name)) return *std::move(text);
  return std::u16string(kind == EngineKind::kPm ? pm_default : ValueOf(list, name));
}

}  // namespace

HostDescription ReadHostDescription(const NameValueList* list, EngineKind kind) {
  static const NameValueList kNoLines;
  const NameValueList& lines = list != nullptr ? *list : kNoLines;
  HostDescription description;
  description.product_type = NumberOr(lines, u"nPt", 0);
  description.licence = NumberOr(lines, u"nLicense", 1);
  description.trial_days = NumberOr(lines, u"nTrialDay", -1);
  description.user_kind = NumberOr(lines, u"nUsr", 0);
  description.insur = TextOf(lines, u"sInsur", kind, u"other");
  description.language = TextOf(lines, u"sLan", kind, u"en");
  description.version = TextOf(lines, u"sVersion", kind, u"1.0.0.0");
  return description;
}

}  // namespace zvxpp
