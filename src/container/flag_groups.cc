/*
 * Turns a group flag into its decimal name for AppendFlagNames.
 */
#include "container/flag_groups.h"

#include <string>

#include "base/utf.h"

namespace zvxpp {

std::u16string FlagName(uint32_t flag) { return AsciiToUtf16(std::to_string(flag)); }

}  // namespace zvxpp
