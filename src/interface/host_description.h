// Intake of the host description from its name=value list.
#pragma once

#include "engine/product_info.h"
#include "engine/trace.h"
#include "interface/name_value_list.h"

namespace zvxpp {

// Reads the seven members for an engine of `kind`: numbers with their
// defaults (product_type 0, licence 1, trial_days -1, user_kind 0); texts from the host's
// memory at the decimal addresses the list carries. A text member that is
// missing, 0, not a number, or a number that is no address of a readable
// zero-terminated text (at most 32,768 units) reads as the PM family's
// default ("other", "en", "1.0.0.0") or as the HD family's line text itself.
HostDescription ReadHostDescription(const NameValueList* list, EngineKind kind);

}  // namespace zvxpp
