/*
 * Implements the HD engine's slot selection and its record calls. ChooseNodes runs a delete-all
 * record pass and then NodeWalk. NodeWalk builds one NodeGrid per slot and visits rounds
 * outermost, so each open slot gets one round per pass. A node's needs go through CheckNeeds with
 * a SlotRecorder, which stores each examined need in the slot fed by the node's position. The
 * kSlots table holds member pointers, so queries and record calls reach a slot's need, node and
 * first-show flag by type number; walk_logging_ is fixed for one walk by WalkLogScope.
 */
#include "engine/hd_engine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf.h"
#include "engine/node_grid.h"
#include "engine/records/records.h"
#include "engine/rules/check_needs.h"
#include "platform/log.h"

namespace zvxpp {

namespace {

// "p-r-k" as the walk's log lines show a node key.
std::u16string KeyText(uint32_t position, uint32_t round, uint32_t number) {
  return AsciiToUtf16(std::to_string(position) + "-" + std::to_string(round) + "-" + std::to_string(number));
}

}  // namespace

// The order matters: in every round NodeWalk gives icon, banner and new banner their turn in this
// order, and SlotOfPosition relies on indexes 0 and 1 being icon and banner.
const std::array<HdEngine::SlotFields, 3> HdEngine::kSlots = {{
    {kIconType, 2, u"icon", TraceSlot::kIcon, &HdEngine::icon_condition_, &HdEngine::icon_node_,
     &HdEngine::icon_first_},
    {kBannerType, 3, u"banner", TraceSlot::kBanner, &HdEngine::banner_condition_, &HdEngine::banner_node_,
     &HdEngine::banner_first_},
    {kNewBannerType, 8, u"New Banner", TraceSlot::kNewBanner, &HdEngine::new_banner_condition_,
     &HdEngine::new_banner_node_, &HdEngine::new_banner_first_},
}};

// Called by CheckNeeds for one node: first once per examined need, in order
// (the slot's need becomes that need, and an open first-show flag is set
// when the need has no show mark), then, when every need failed, once more
// to clear the slot's need.
class HdEngine::SlotRecorder final : public NeedRecorder {
 public:
  // need_count_ is the node's number of needs; any call beyond that count is the clearing call
  // made after every need failed.
  SlotRecorder(HdEngine& engine, const SlotFields& slot, size_t need_count)
      : engine_(engine), slot_(slot), need_count_(need_count) {}

  void Record(Condition* need) override {
    // The need is stored before the flag is read, because ReadShowR finds the slot's need through
    // NeedOfType; the read therefore checks the need just examined, and the clearing call still
    // overwrites the slot's need.
    engine_.*slot_.need = need;
    // For a node with two needs, calls 1 and 2 may set the flag, and a third call only stores the
    // need.
    if (calls_++ >= need_count_) return;  // the reset after all needs failed
    bool& first = engine_.*slot_.first;
    // The flag only goes from false to true here: once a need without a show mark was seen, later
    // needs cannot clear it.
    if (!first) first = !engine_.ReadShowR(slot_.type);
  }

 private:
  HdEngine& engine_;
  const SlotFields& slot_;
  size_t need_count_;
  size_t calls_ = 0;
};

class HdEngine::WalkLogScope final {
 public:
  // HasDebugSwitch is read once for the whole walk; the destructor empties the optional, so
  // WriteLog outside a walk asks the switch afresh.
  explicit WalkLogScope(HdEngine& engine) : engine_(engine) { engine_.walk_logging_ = HasDebugSwitch(); }
  ~WalkLogScope() { engine_.walk_logging_.reset(); }
  WalkLogScope(const WalkLogScope&) = delete;
  WalkLogScope& operator=(const WalkLogScope&) = delete;

 private:
  HdEngine& engine_;
};

HdEngine::HdEngine() = default;

HdEngine::~HdEngine() = default;

bool HdEngine::LoadConfig(std::u16string_view full_path) {
  const bool loaded = EngineBase::LoadConfig(full_path);
  // Without a configuration hd_section_ becomes null, and ChooseNodes then does nothing, so every
  // IsShow query answers false.
  hd_section_ = config_ ? &config_->hd_section_ : nullptr;
  return loaded;
}

void HdEngine::SetProductInfo(const HostDescription& info) {
  // Only the low byte of product_type is handed on, e.g. 0x1203 becomes 3.
  TakeProductInfo(info, static_cast<uint8_t>(info.product_type & 0xFF));
}

void HdEngine::WriteLog(std::u16string_view msg) const {
  // The line is only composed for the log.
  if (walk_logging_.has_value() ? !*walk_logging_ : !HasDebugSwitch()) return;
  WriteDebugLog(std::u16string(u"[ZVXPP.dll] --- ") + std::u16string(msg));
}

// days_ is the value the last NodeWalk set, and trace_ may be null.
RuleContext HdEngine::MakeRuleContext(TraceSlot slot, uint32_t node_key) const {
  RuleContext ctx;
  ctx.engine = this;
  ctx.kind = EngineKind::kHd;
  ctx.days = days_;
  ctx.product_word = GetProductCode(current_product);
  ctx.slot = slot;
  ctx.node_key = node_key;
  ctx.trace = trace_;
  return ctx;
}

// ---- slots --------------------------------------------------------------------

const HdEngine::SlotFields* HdEngine::SlotOfType(int32_t type) {
  for (const SlotFields& slot : kSlots) {
    if (slot.type == type) return &slot;
  }
  return nullptr;
}

const HdEngine::SlotFields& HdEngine::SlotOfPosition(uint8_t position) {
  // Only positions 2 and 3 pick icon and banner; every other position, not only 8, maps to the new
  // banner.
  if (position == kSlots[0].position) return kSlots[0];
  if (position == kSlots[1].position) return kSlots[1];
  return kSlots[2];
}

Condition* HdEngine::NeedOfType(int32_t type) const {
  const SlotFields* slot = SlotOfType(type);
  // The member pointer picks the field of this engine; an unknown type gives null.
  return slot ? this->*slot->need : nullptr;
}

const HdNode* HdEngine::NodeOfType(int32_t type) const {
  const SlotFields* slot = SlotOfType(type);
  return slot ? this->*slot->node : nullptr;
}

// ---- selection ----------------------------------------------------------------

bool HdEngine::IsShowIcon() {
  // The walk runs only while the icon has no need; once it holds one, later calls answer true
  // without walking.
  if (icon_condition_ == nullptr) ChooseNodes();
  return icon_condition_ != nullptr;
}

bool HdEngine::IsShowBanner() {
  if (banner_condition_ == nullptr) ChooseNodes();
  return banner_condition_ != nullptr;
}

bool HdEngine::IsShowNewBanner() {
  // Clearing the need reopens the slot for NodeWalk; new_banner_node_ is not cleared, so when no
  // node passes, the earlier node stays while the need is null.
  new_banner_condition_ = nullptr;
  ChooseNodes();
  return new_banner_condition_ != nullptr;
}

void HdEngine::ChooseNodes() {
  if (!config_ || hd_section_ == nullptr) return;
  const WalkLogScope log_scope(*this);
  // The delete-all pass runs before every walk, with the default context (TraceSlot::kPm, key 0).
  WriteDeleteAllW(MakeRuleContext(), *hd_section_);
  NodeWalk();
}

bool HdEngine::NodeWalk() {
  std::array<bool, kSlots.size()> done{};
  // A slot that already holds a need counts as done and is skipped for the whole walk.
  for (size_t i = 0; i < kSlots.size(); ++i) done[i] = this->*kSlots[i].need != nullptr;
  state_ = 0;

  days_ = GetToday(*this);
  // No day count ends the walk with false before any slot is visited.
  if (days_ == 0) return false;
  if (config_->DataImgs().GetCount() == 0) {
    WriteLog(u"not Image");
    return false;
  }
  const auto& nodes = hd_section_->DataNode();
  if (nodes.empty()) {
    WriteLog(u"not Node");
    return false;
  }

  // The walk writes a line per key it tries, " nil" for a key no node holds;
  // they are only built when the log is on.
  const bool logging = walk_logging_.has_value() ? *walk_logging_ : HasDebugSwitch();
  // Round and number are single bytes: no node lies beyond 255.
  const uint32_t bound = static_cast<uint32_t>(std::min<size_t>(nodes.size(), 255));
  // One grid per slot, indexed like kSlots and done; e.g. 300 nodes give bound 255, so nodes of
  // round or number 256 and up are never listed.
  std::vector<NodeGrid<HdNode>> grids;
  grids.reserve(kSlots.size());
  for (const SlotFields& slot : kSlots) grids.emplace_back(nodes, slot.position, bound);
  // Rounds are outermost: in round 1 icon, banner and new banner each try their round-1 nodes
  // before any slot sees round 2, and a slot that succeeds skips all later rounds.
  for (uint32_t round = 1; round <= bound; ++round) {
    for (size_t i = 0; i < kSlots.size(); ++i) {
      if (done[i]) continue;
      const SlotFields& slot = kSlots[i];
      // VisitRound stops at the first node whose needs pass; gaps are visited only when logging is
      // on, to write the " nil" lines.
      done[i] = VisitRound(grids[i].Round(round), bound, logging, [&](uint32_t number, HdNode* node) {
        auto log = [&](std::u16string_view verdict) {
          if (logging) WriteLog(std::u16string(slot.word) + u" " + KeyText(slot.position, round, number) + std::u16string(verdict));
        };
        if (node == nullptr) {
          log(u" nil");
          return false;
        }
        // The grid holds only nodes at this slot's position, so the slot fed is this same slot.
        const SlotFields& fed = SlotOfPosition(node->Pos());
        SlotRecorder recorder(*this, fed, node->DataNeeds().size());
        // The context carries the node's Flag as its key; the recorder stores needs as CheckNeeds
        // examines them.
        if (CheckNeeds(MakeRuleContext(fed.trace, node->Flag()), node->DataNeeds(), &node->DataNums(), recorder)) {
          // Only a passing node is stored; a failing one leaves the slot's earlier node.
          this->*slot.node = node;
          log(u" True");
          return true;
        }
        log(u" False");
        return false;
      });
    }
  }
  // Slots already done before the walk count too.
  return std::find(done.begin(), done.end(), true) != done.end();
}

int32_t HdEngine::GetCurrentPopWindowRound(int32_t type) const {
  const HdNode* node = NodeOfType(type);
  return node ? node->Round() : -1;
}

int32_t HdEngine::GetClickedState(int32_t type) const {
  const SlotFields* slot = SlotOfType(type);
  if (slot == nullptr || this->*slot->node == nullptr) return 0;
  const bool first = this->*slot->first;
  // Close type 1 gives 1; type 2 gives 0 while the first-show flag is set, else 1; type 3 is the
  // reverse; any other gives 0. E.g. close type 3 with the flag set gives 1.
  switch (static_cast<uint32_t>((this->*slot->node)->CloseType())) {
    case 1:
      return 1;
    case 2:
      return first ? 0 : 1;
    case 3:
      return first ? 1 : 0;
    default:
      return 0;
  }
}

// ---- records ------------------------------------------------------------------

bool HdEngine::WriteShowW(int32_t type) {
  // Record calls use the default context; an unknown type passes a null need.
  return zvxpp::WriteShowW(MakeRuleContext(), NeedOfType(type), type);
}

bool HdEngine::WriteClickedW(int32_t type) {
  return zvxpp::WriteClickedW(MakeRuleContext(), NeedOfType(type), type);
}

bool HdEngine::WriteNewBannerCloseW(int32_t type) {
  return WriteCloseW(MakeRuleContext(), NeedOfType(type), type);
}

bool HdEngine::WriteDeleteW(int32_t type) {
  return zvxpp::WriteDeleteW(MakeRuleContext(), NeedOfType(type));
}

// SlotRecorder calls this during a walk, with the slot's need already set to the need under test.
bool HdEngine::ReadShowR(int32_t type) const {
  return zvxpp::ReadShowR(MakeRuleContext(), NeedOfType(type), type);
}

bool HdEngine::ReadClickedR(int32_t type) const {
  return zvxpp::ReadClickedR(MakeRuleContext(), NeedOfType(type), type);
}

bool HdEngine::ReadNewBannerCloseR(int32_t type) const {
  return zvxpp::ReadNewBannerCloseR(MakeRuleContext(), NeedOfType(type), type);
}

}  // namespace zvxpp
