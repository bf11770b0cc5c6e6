// Environment expansion as the system does it, over any lookup: %NAME% is
// replaced by the variable's value; an unknown name, "%%" and a "%" without
// a closing one stay as written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zvxpp::os {

using EnvironmentLookup = std::function<std::optional<std::u16string>(std::u16string_view name)>;

std::u16string ExpandEnvironmentText(std::u16string_view text, const EnvironmentLookup& lookup);

}  // namespace zvxpp::os
