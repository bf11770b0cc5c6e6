// Strict integer texts: decimal digits with an optional sign, nothing else,
// within the range of the type.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zvxpp {

std::optional<int32_t> ParseInteger32(std::u16string_view text);
std::optional<int64_t> ParseInteger64(std::u16string_view text);

}  // namespace zvxpp
