/*
 * Picks one promotion node at position_ and answers the host's selection, record and
 * scratch-buffer calls for it. IsShow runs the delete-all pass and then NodeWalk, which sets
 * chosen_node_ and, through PmNeedRecorder, chosen_condition_. Each record call rebuilds a
 * RuleContext from the engine's current state and hands chosen_condition_ to the shared record
 * functions. GetBuffer grows the scratch buffer that text results point into.
 */
#include "engine/pm_engine.h"

#include <algorithm>
#include <string>

#include "base/utf.h"
#include "container/node.h"
#include "engine/node_grid.h"
#include "engine/records/records.h"
#include "engine/rules/check_needs.h"
#include "engine/rules/stored_value_rules.h"
#include "platform/log.h"

namespace zvxpp {
namespace {

// Keeps the need CheckNeeds examines in the engine's chosen_condition_.
class PmNeedRecorder final : public NeedRecorder {
 public:
  explicit PmNeedRecorder(Condition*& need) : need_(need) {}
  void Record(Condition* need) override { need_ = need; }

 private:
  // Aliases the engine's own pointer, so the recorder must not outlive the engine.
  Condition*& need_;
};

// "pos-round-number" as the walk lines show a node.
std::u16string NodeName(int32_t pos, uint32_t round, uint32_t num) {
  // For position 4, round 2 and number 7 this gives "4-2-7".
  return AsciiToUtf16(std::to_string(pos) + "-" + std::to_string(round) + "-" + std::to_string(num));
}

}  // namespace

PmEngine::PmEngine() = default;

PmEngine::~PmEngine() { FreeBuffer(); }

void PmEngine::SetProductInfo(const HostDescription& info) { TakeProductInfo(info, info.product_type); }

void PmEngine::WriteLog(std::u16string_view msg) const {
  if (!HasDebugSwitch()) return;  // the line is only composed for the log
  WriteDebugLog(std::u16string(u"[(PM)ZVXPP.dll] --- ") + std::u16string(msg));
}

RuleContext PmEngine::MakeRuleContext() const {
  RuleContext ctx;
  ctx.engine = this;
  ctx.kind = EngineKind::kPm;
  ctx.days = days_;
  ctx.slot = TraceSlot::kPm;
  // Zero while no node is chosen; NodeWalk overwrites it with each node it tests.
  ctx.node_key = chosen_node_ == nullptr ? 0 : chosen_node_->Flag();
  ctx.trace = trace_;
  return ctx;
}

bool PmEngine::IsShow() {
  // A choice, once made, is kept, so later calls skip both the pass and the walk.
  if (chosen_condition_ != nullptr) return true;
  if (!config_) return false;
  ::zvxpp::WriteDeleteAllW(MakeRuleContext(), *config_, position_);
  NodeWalk();
  return chosen_condition_ != nullptr;
}

bool PmEngine::NodeWalk() {
  // A zero day count ends the walk with nothing chosen.
  days_ = GetToday(*this);
  if (days_ == 0) return false;
  if (config_->DataImgs().GetCount() == 0) {
    WriteLog(u"not Image");
    return false;
  }
  RuleContext ctx = MakeRuleContext();
  PmNeedRecorder recorder(chosen_condition_);
  // The walk tries up to 255 x 255 places, a line each ("nil" where no node
  // is): the lines are only composed when the log is on.
  const bool logging = HasDebugSwitch();
  // Round and number are single bytes of a node's key.
  const auto bound = static_cast<uint32_t>(std::min<size_t>(config_->DataNode().size(), 255));
  // With 300 nodes the bound is 255, so at most 255 rounds are walked.
  const NodeGrid<PmNode> grid(config_->DataNode(), static_cast<uint32_t>(position_), bound);
  for (uint32_t round = 1; round <= bound; ++round) {
    const bool found = VisitRound(grid.Round(round), bound, logging, [&](uint32_t num, PmNode* node) {
      auto log_place = [&](std::u16string_view verdict) {
        if (logging) WriteLog(NodeName(position_, round, num) + u" " + std::u16string(verdict));
      };
      if (node == nullptr) {
        log_place(u"nil");
        return false;
      }
      // Lets the rules see the key of the node under test, not the previous one.
      ctx.node_key = node->Flag();
      // The recorder writes the need CheckNeeds reports straight into chosen_condition_.
      if (CheckNeeds(ctx, node->DataNeeds(), nullptr, recorder)) {
        chosen_node_ = node;
        log_place(u"True");
        return true;
      }
      log_place(u"False");
      return false;
    });
    // The first passing node ends the walk; later rounds are never visited.
    if (found) return true;
  }
  return false;
}

bool PmEngine::IsShowTip() {
  if (chosen_condition_ == nullptr) return false;
  return IsShowTipNeed(MakeRuleContext(), *chosen_condition_);
}

bool PmEngine::WriteShowW(int32_t type) { return ::zvxpp::WriteShowW(MakeRuleContext(), chosen_condition_, type); }

bool PmEngine::WriteClickedW(int32_t type) {
  return ::zvxpp::WriteClickedW(MakeRuleContext(), chosen_condition_, type);
}

bool PmEngine::WriteMiniTipCloseW(int32_t type) {
  return ::zvxpp::WriteCloseW(MakeRuleContext(), chosen_condition_, type);
}

bool PmEngine::WriteDeleteW(int32_t /*type*/) { return ::zvxpp::WriteDeleteW(MakeRuleContext(), chosen_condition_); }

bool PmEngine::ReadShowR(int32_t type) { return ::zvxpp::ReadShowR(MakeRuleContext(), chosen_condition_, type); }

bool PmEngine::ReadClickedR(int32_t type) { return ::zvxpp::ReadClickedR(MakeRuleContext(), chosen_condition_, type); }

bool PmEngine::GetBuffer(int32_t size) {
  const char16_t* broken = nullptr;
  if (size <= 0) {
    broken = u"[Error!] TPMPromParse.GetBuffer <= 0";
  } else if (size > kMaxBufferRequest) {
    broken = u"[Error!] TPMPromParse.GetBuffer > 4096";
  } else if (buffer_block_size_ <= 0) {
    broken = u"[Error!] TPMPromParse.GetBuffer Fn_BlockSize <= 0";
  }
  if (broken != nullptr) {
    WriteLog(std::u16string(broken) + u" (ProductPromotion\\HdPromConfig\\uPMPromParse)");
    return false;
  }
  // Success leaves buffer_length_ above size, so a request of 100 on a 512-byte buffer changes
  // nothing.
  if (size < buffer_length_) return true;
  // Rounds up to the next whole block strictly above size: 100 gives 512, and 512 gives 1024 with
  // the default block.
  const int32_t length = (size / buffer_block_size_ + 1) * buffer_block_size_;
  buffer_.resize(static_cast<size_t>(length), 0);  // keeps the content, zero-fills the rest
  buffer_length_ = length;
  return true;
}

void PmEngine::FreeBuffer() {
  // Swapping with an empty vector releases the storage, which clear() would keep.
  std::vector<uint8_t>().swap(buffer_);
  buffer_length_ = 0;
}

}  // namespace zvxpp
