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

const std::array<THdPromParse::SlotFields, 3> THdPromParse::kSlots = {{
    {kIconType, 2, u"icon", TraceSlot::kIcon, &THdPromParse::FIconNeed, &THdPromParse::FIconNode,
     &THdPromParse::FIconFirst},
    {kBannerType, 3, u"banner", TraceSlot::kBanner, &THdPromParse::FBannerNeed, &THdPromParse::FBannerNode,
     &THdPromParse::FBannerFirst},
    {kNewBannerType, 8, u"New Banner", TraceSlot::kNewBanner, &THdPromParse::FNewBannerNeed,
     &THdPromParse::FNewBannerNode, &THdPromParse::FNewBannerFirst},
}};

// Called by CheckNeeds for one node: first once per examined need, in order
// (the slot's need becomes that need, and an open first-show flag is set
// when the need has no show mark), then, when every need failed, once more
// to clear the slot's need.
class THdPromParse::SlotRecorder final : public NeedRecorder {
 public:
  SlotRecorder(THdPromParse& engine, const SlotFields& slot, size_t need_count)
      : engine_(engine), slot_(slot), need_count_(need_count) {}

  void Record(TPPCNeed* need) override {
    engine_.*slot_.need = need;
    if (calls_++ >= need_count_) return;  // the reset after all needs failed
    bool& first = engine_.*slot_.first;
    if (!first) first = !engine_.ReadShowR(slot_.type);
  }

 private:
  THdPromParse& engine_;
  const SlotFields& slot_;
  size_t need_count_;
  size_t calls_ = 0;
};

class THdPromParse::WalkLogScope final {
 public:
  explicit WalkLogScope(THdPromParse& engine) : engine_(engine) { engine_.FWalkLogging = HasDebugSwitch(); }
  ~WalkLogScope() { engine_.FWalkLogging.reset(); }
  WalkLogScope(const WalkLogScope&) = delete;
  WalkLogScope& operator=(const WalkLogScope&) = delete;

 private:
  THdPromParse& engine_;
};

THdPromParse::THdPromParse() = default;

THdPromParse::~THdPromParse() = default;

bool THdPromParse::LoadConfig(std::u16string_view fullPath) {
  const bool loaded = PromParseBase::LoadConfig(fullPath);
  FHdPromData = FFileParse ? &FFileParse->FHdPromData : nullptr;
  return loaded;
}

void THdPromParse::SetProductInfo(const HostDescription& info) {
  TakeProductInfo(info, static_cast<uint8_t>(info.nPt & 0xFF));
}

void THdPromParse::WriteLog(std::u16string_view msg) const {
  // The line is only composed for the log.
  if (FWalkLogging.has_value() ? !*FWalkLogging : !HasDebugSwitch()) return;
  WriteDebugLog(std::u16string(u"[ZVXPP.dll] --- ") + std::u16string(msg));
}

RuleContext THdPromParse::MakeRuleContext(TraceSlot slot, uint32_t node_key) const {
  RuleContext ctx;
  ctx.engine = this;
  ctx.kind = EngineKind::kHd;
  ctx.days = Fn_Days;
  ctx.product_word = GetProductCode(F_CurrentProduct);
  ctx.slot = slot;
  ctx.node_key = node_key;
  ctx.trace = FTrace;
  return ctx;
}

// ---- slots --------------------------------------------------------------------

const THdPromParse::SlotFields* THdPromParse::SlotOfType(int32_t nType) {
  for (const SlotFields& slot : kSlots) {
    if (slot.type == nType) return &slot;
  }
  return nullptr;
}

const THdPromParse::SlotFields& THdPromParse::SlotOfPosition(uint8_t position) {
  if (position == kSlots[0].position) return kSlots[0];
  if (position == kSlots[1].position) return kSlots[1];
  return kSlots[2];
}

TPPCNeed* THdPromParse::NeedOfType(int32_t nType) const {
  const SlotFields* slot = SlotOfType(nType);
  return slot ? this->*slot->need : nullptr;
}

const THdNode* THdPromParse::NodeOfType(int32_t nType) const {
  const SlotFields* slot = SlotOfType(nType);
  return slot ? this->*slot->node : nullptr;
}

// ---- selection ----------------------------------------------------------------

bool THdPromParse::IsShowIcon() {
  if (FIconNeed == nullptr) ChooseNodes();
  return FIconNeed != nullptr;
}

bool THdPromParse::IsShowBanner() {
  if (FBannerNeed == nullptr) ChooseNodes();
  return FBannerNeed != nullptr;
}

bool THdPromParse::IsShowNewBanner() {
  FNewBannerNeed = nullptr;
  ChooseNodes();
  return FNewBannerNeed != nullptr;
}

void THdPromParse::ChooseNodes() {
  if (!FFileParse || FHdPromData == nullptr) return;
  const WalkLogScope log_scope(*this);
  WriteDeleteAllW(MakeRuleContext(), *FHdPromData);
  NodeWalk();
}

bool THdPromParse::NodeWalk() {
  std::array<bool, kSlots.size()> done{};
  for (size_t i = 0; i < kSlots.size(); ++i) done[i] = this->*kSlots[i].need != nullptr;
  Fn_State = 0;

  Fn_Days = GetToday(*this);
  if (Fn_Days == 0) return false;
  if (FFileParse->DataImgs().GetCount() == 0) {
    WriteLog(u"not Image");
    return false;
  }
  const auto& nodes = FHdPromData->DataNode();
  if (nodes.empty()) {
    WriteLog(u"not Node");
    return false;
  }

  // The walk writes a line per key it tries, " nil" for a key no node holds;
  // they are only built when the log is on.
  const bool logging = FWalkLogging.has_value() ? *FWalkLogging : HasDebugSwitch();
  // Round and number are single bytes: no node lies beyond 255.
  const uint32_t bound = static_cast<uint32_t>(std::min<size_t>(nodes.size(), 255));
  std::vector<NodeGrid<THdNode>> grids;
  grids.reserve(kSlots.size());
  for (const SlotFields& slot : kSlots) grids.emplace_back(nodes, slot.position, bound);
  for (uint32_t round = 1; round <= bound; ++round) {
    for (size_t i = 0; i < kSlots.size(); ++i) {
      if (done[i]) continue;
      const SlotFields& slot = kSlots[i];
      done[i] = VisitRound(grids[i].Round(round), bound, logging, [&](uint32_t number, THdNode* node) {
        auto log = [&](std::u16string_view verdict) {
          if (logging) WriteLog(std::u16string(slot.word) + u" " + KeyText(slot.position, round, number) + std::u16string(verdict));
        };
        if (node == nullptr) {
          log(u" nil");
          return false;
        }
        const SlotFields& fed = SlotOfPosition(node->Pos());
        SlotRecorder recorder(*this, fed, node->DataNeeds().size());
        if (CheckNeeds(MakeRuleContext(fed.trace, node->Flag()), node->DataNeeds(), &node->DataNums(), recorder)) {
          this->*slot.node = node;
          log(u" True");
          return true;
        }
        log(u" False");
        return false;
      });
    }
  }
  return std::find(done.begin(), done.end(), true) != done.end();
}

int32_t THdPromParse::GetCurrentPopWindowRound(int32_t nType) const {
  const THdNode* node = NodeOfType(nType);
  return node ? node->Round() : -1;
}

int32_t THdPromParse::GetClickedState(int32_t nType) const {
  const SlotFields* slot = SlotOfType(nType);
  if (slot == nullptr || this->*slot->node == nullptr) return 0;
  const bool first = this->*slot->first;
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

bool THdPromParse::WriteShowW(int32_t nType) {
  return zvxpp::WriteShowW(MakeRuleContext(), NeedOfType(nType), nType);
}

bool THdPromParse::WriteClickedW(int32_t nType) {
  return zvxpp::WriteClickedW(MakeRuleContext(), NeedOfType(nType), nType);
}

bool THdPromParse::WriteNewBannerCloseW(int32_t nType) {
  return WriteCloseW(MakeRuleContext(), NeedOfType(nType), nType);
}

bool THdPromParse::WriteDeleteW(int32_t nType) {
  return zvxpp::WriteDeleteW(MakeRuleContext(), NeedOfType(nType));
}

bool THdPromParse::ReadShowR(int32_t nType) const {
  return zvxpp::ReadShowR(MakeRuleContext(), NeedOfType(nType), nType);
}

bool THdPromParse::ReadClickedR(int32_t nType) const {
  return zvxpp::ReadClickedR(MakeRuleContext(), NeedOfType(nType), nType);
}

bool THdPromParse::ReadNewBannerCloseR(int32_t nType) const {
  return zvxpp::ReadNewBannerCloseR(MakeRuleContext(), NeedOfType(nType), nType);
}

}  // namespace zvxpp
