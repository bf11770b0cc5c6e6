// Checks a configuration for content the engines would never use or would
// skip at run time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "upt_codec.h"
#include "upt_json.h"

namespace upt {

struct Finding {
  bool error = true;    // false: a warning
  std::string code;     // stable, e.g. "unreachable-node"
  std::string where;    // the node, need or block it concerns
  std::string message;  // one sentence
};

// `today` is a day number; `limits` are the values a JSON input held beyond
// their fields' limits.
std::vector<Finding> Lint(Document& doc, int64_t today, const std::vector<LimitIssue>& limits = {});

}  // namespace upt
