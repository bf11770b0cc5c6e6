// The JSON Schemas (draft 2020-12) of the configuration JSON that dump
// writes and build reads, and of the host description; the same text as
// the files in schema/.
#pragma once

#include <string_view>

namespace upt {

std::string_view ConfigSchema();
std::string_view HostSchema();

}  // namespace upt
