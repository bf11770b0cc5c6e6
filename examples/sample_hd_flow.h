// The sample host's HD part: which slots show and in which round, each
// slot's content, a show and a click recorded, and what a second run sees.
#pragma once

#include "host_loader.h"

namespace zvxpp_host {

// Runs the HD flow on the configuration at `path` (NULL: beside the host)
// with the host description `description`; prints what it sees. Leaves the
// HD family unloaded. Returns false when the configuration does not load.
bool RunHdFlow(const Library& library, const Api& api, ZvxList* description, const ZvxChar* path);

}  // namespace zvxpp_host
