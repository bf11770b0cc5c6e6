// Reads parsed container objects back into the plain fixture descriptions of
// config_builder.h, so tests compare what the library holds with what a
// fixture describes (or with another parsed configuration) field by field.
#pragma once

#include "container/hd_node.h"
#include "container/hd_section.h"
#include "container/config.h"
#include "container/node.h"
#include "support/config_builder.h"

namespace zvxpp::testing {

BlockListFixture ToFixture(const KeyedBlockList& list);
BlockListFixture ToFixture(const IndexedBlockList& list);
TextBlockFixture ToFixture(const TextBlock& block);
NeedFixture ToFixture(const Condition& need);
TimerFixture ToFixture(const Timer& timer);
PmWindowFixture ToFixture(const PmWindow& window);
HdWindowFixture ToFixture(const HdWindow& window);
PmNodeFixture ToFixture(const PmNode& node);
HdNodeFixture ToFixture(const HdNode& node);
HdSectionFixture ToFixture(const HdSection& section);
// Marker, images, PM nodes, run list and the HD section (always present);
// the header is left at its defaults.
ConfigFixture ToFixture(const Config& config);

// Expects `actual` to hold what `expected` describes, part by part, so a
// failure names the part that differs.
void ExpectConfigMatches(const Config& actual, const ConfigFixture& expected);

}  // namespace zvxpp::testing
