// Show, click, delete and close marks: written into and read from the INI
// files that a need's mark lists name. Shared by both engines; the
// differences (wildcard word, log channel and words) follow from the context.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "container/hd_section.h"
#include "container/config.h"
#include "container/condition.h"
#include "engine/rules/rule_context.h"

namespace zvxpp {

// Each operation takes the need the selection chose for it (nullptr: none)
// and the host's type argument; true means at least one entry reached the
// file (writes) or one mark exists (reads).
bool WriteShowW(const RuleContext& ctx, Condition* need, int32_t type);
bool WriteClickedW(const RuleContext& ctx, Condition* need, int32_t type);
// PM WriteMiniTipCloseW and HD WriteNewBannerCloseW (log words by ctx.kind).
bool WriteCloseW(const RuleContext& ctx, Condition* need, int32_t type);
bool ShowPID(const RuleContext& ctx, Condition* need, int32_t type);
bool WriteDeleteW(const RuleContext& ctx, Condition* need);
bool DeleteFlag(const RuleContext& ctx, Condition* need, uint32_t flag);
bool ReadShowR(const RuleContext& ctx, Condition* need, int32_t type);
bool ReadClickedR(const RuleContext& ctx, Condition* need, int32_t type);
bool ReadNewBannerCloseR(const RuleContext& ctx, Condition* need, int32_t type);

// The delete-all pass. PM: nodes of position `pos` of the container, round
// and number 1..N; HD: every node of the HD section in list order.
bool WriteDeleteAllW(const RuleContext& ctx, Config& config, int32_t pos);
bool WriteDeleteAllW(const RuleContext& ctx, HdSection& section);

// One INI value written, or deleted when `value` is "Delete" (any case).
bool WriteMarkValue(const RuleContext& ctx, std::u16string_view file_path, std::u16string_view section,
                    std::u16string_view key_field, std::u16string_view value);
// True when the section of the file holds the key named by the key field.
bool MarkExists(const RuleContext& ctx, std::u16string_view file_path, std::u16string_view section,
                std::u16string_view key_field);

}  // namespace zvxpp
