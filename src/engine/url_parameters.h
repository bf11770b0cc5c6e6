// The text edits that turn a configured URL or statistics text into the one
// handed to the host. Shared by both engines.
#pragma once

#include <string>
#include <string_view>

#include "engine/engine_base.h"

namespace zvxpp {

// When `parameter` (for example "&usr=") first occurs in `url`, compared
// without regard to case, at a position other than 0, that occurrence is
// replaced by the lower-case parameter followed by `value`; whatever followed
// the parameter stays behind the value. Otherwise `url` is unchanged.
// REQUIRES: `parameter` is lower-case.
std::u16string FillUrlParameter(std::u16string_view url, std::u16string_view parameter, std::u16string_view value);

// `text` with every "*" replaced by `word` (removed when `word` is empty).
std::u16string ReplaceStars(std::u16string_view text, std::u16string_view word);

// A configured URL as the host receives it: "&usr=", "&ver=", "&insur=" and
// "&type=" filled from `host` and `type_word`, then every "*" replaced by
// `star_word`. An empty URL stays empty.
std::u16string HostUrl(std::u16string_view url, const HostSettings& host, std::u16string_view type_word,
                       std::u16string_view star_word);

}  // namespace zvxpp
