// Reads parsed container objects back into the plain fixture descriptions of
// config_builder.h, so tests compare what the library holds with what a
// fixture describes (or with another parsed configuration) field by field.
#pragma once

#include "container/hd_node.h"
#include "container/hd_section.h"
#include "container/config.h"
#include "container/pm_node.h"
#include "support/config_builder.h"

namespace zvxpp::testing {

BlockListFixture ToFixture(const KeyedBlockList& list);
BlockListFixture ToFixture(const IndexedBlockList& list);
TextBlockFixture ToFixture(const TPPCText& block);
NeedFixture ToFixture(const TPPCNeed& need);
TimerFixture ToFixture(const TPPCTimer& timer);
PmWindowFixture ToFixture(const TPPCWindow& window);
HdWindowFixture ToFixture(const THdWindow& window);
PmNodeFixture ToFixture(const TPPCNode& node);
HdNodeFixture ToFixture(const THdNode& node);
HdSectionFixture ToFixture(const THdPromData& section);
// Marker, images, PM nodes, run list and the HD section (always present);
// the header is left at its defaults.
ConfigFixture ToFixture(const TPPCFileParse& config);

// Expects `actual` to hold what `expected` describes, part by part, so a
// failure names the part that differs.
void ExpectConfigMatches(const TPPCFileParse& actual, const ConfigFixture& expected);

}  // namespace zvxpp::testing
