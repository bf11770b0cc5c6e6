#include "engine/pm_engine.h"

#include <algorithm>
#include <string>

#include "base/utf.h"
#include "container/pm_node.h"
#include "engine/node_grid.h"
#include "engine/records/records.h"
#include "engine/rules/check_needs.h"
#include "engine/rules/stored_value_rules.h"
#include "platform/log.h"

namespace zvxpp {
namespace {

// Keeps the need CheckNeeds examines in the engine's FPMNeed.
class PmNeedRecorder final : public NeedRecorder {
 public:
  explicit PmNeedRecorder(TPPCNeed*& need) : need_(need) {}
  void Record(TPPCNeed* need) override { need_ = need; }

 private:
  TPPCNeed*& need_;
};

// "pos-round-number" as the walk lines show a node.
std::u16string NodeName(int32_t pos, uint32_t round, uint32_t num) {
  return AsciiToUtf16(std::to_string(pos) + "-" + std::to_string(round) + "-" + std::to_string(num));
}

}  // namespace

TPMPromParse::TPMPromParse() = default;

TPMPromParse::~TPMPromParse() { FreeBuffer(); }

void TPMPromParse::SetProductInfo(const HostDescription& info) { TakeProductInfo(info, info.nPt); }

void TPMPromParse::WriteLog(std::u16string_view msg) const {
  if (!HasDebugSwitch()) return;  // the line is only composed for the log
  WriteDebugLog(std::u16string(u"[(PM)ZVXPP.dll] --- ") + std::u16string(msg));
}

RuleContext TPMPromParse::MakeRuleContext() const {
  RuleContext ctx;
  ctx.engine = this;
  ctx.kind = EngineKind::kPm;
  ctx.days = Fn_Days;
  ctx.slot = TraceSlot::kPm;
  ctx.node_key = FPMNode == nullptr ? 0 : FPMNode->Flag();
  ctx.trace = FTrace;
  return ctx;
}

bool TPMPromParse::IsShow() {
  if (FPMNeed != nullptr) return true;
  if (!FFileParse) return false;
  ::zvxpp::WriteDeleteAllW(MakeRuleContext(), *FFileParse, Fn_Pos);
  NodeWalk();
  return FPMNeed != nullptr;
}

bool TPMPromParse::NodeWalk() {
  Fn_Days = GetToday(*this);
  if (Fn_Days == 0) return false;
  if (FFileParse->DataImgs().GetCount() == 0) {
    WriteLog(u"not Image");
    return false;
  }
  RuleContext ctx = MakeRuleContext();
  PmNeedRecorder recorder(FPMNeed);
  // The walk tries up to 255 x 255 places, a line each ("nil" where no node
  // is): the lines are only composed when the log is on.
  const bool logging = HasDebugSwitch();
  // Round and number are single bytes of a node's key.
  const auto bound = static_cast<uint32_t>(std::min<size_t>(FFileParse->DataNode().size(), 255));
  const NodeGrid<TPPCNode> grid(FFileParse->DataNode(), static_cast<uint32_t>(Fn_Pos), bound);
  for (uint32_t round = 1; round <= bound; ++round) {
    const bool found = VisitRound(grid.Round(round), bound, logging, [&](uint32_t num, TPPCNode* node) {
      auto log_place = [&](std::u16string_view verdict) {
        if (logging) WriteLog(NodeName(Fn_Pos, round, num) + u" " + std::u16string(verdict));
      };
      if (node == nullptr) {
        log_place(u"nil");
        return false;
      }
      ctx.node_key = node->Flag();
      if (CheckNeeds(ctx, node->DataNeeds(), nullptr, recorder)) {
        FPMNode = node;
        log_place(u"True");
        return true;
      }
      log_place(u"False");
      return false;
    });
    if (found) return true;
  }
  return false;
}

bool TPMPromParse::IsShowTip() {
  if (FPMNeed == nullptr) return false;
  return IsShowTipNeed(MakeRuleContext(), *FPMNeed);
}

bool TPMPromParse::WriteShowW(int32_t nType) { return ::zvxpp::WriteShowW(MakeRuleContext(), FPMNeed, nType); }

bool TPMPromParse::WriteClickedW(int32_t nType) {
  return ::zvxpp::WriteClickedW(MakeRuleContext(), FPMNeed, nType);
}

bool TPMPromParse::WriteMiniTipCloseW(int32_t nType) {
  return ::zvxpp::WriteCloseW(MakeRuleContext(), FPMNeed, nType);
}

bool TPMPromParse::WriteDeleteW(int32_t /*nType*/) { return ::zvxpp::WriteDeleteW(MakeRuleContext(), FPMNeed); }

bool TPMPromParse::ReadShowR(int32_t nType) { return ::zvxpp::ReadShowR(MakeRuleContext(), FPMNeed, nType); }

bool TPMPromParse::ReadClickedR(int32_t nType) { return ::zvxpp::ReadClickedR(MakeRuleContext(), FPMNeed, nType); }

bool TPMPromParse::GetBuffer(int32_t size) {
  const char16_t* broken = nullptr;
  if (size <= 0) {
    broken = u"[Error!] TPMPromParse.GetBuffer <= 0";
  } else if (size > kMaxBufferRequest) {
    broken = u"[Error!] TPMPromParse.GetBuffer > 4096";
  } else if (Fn_BlockSize <= 0) {
    broken = u"[Error!] TPMPromParse.GetBuffer Fn_BlockSize <= 0";
  }
  if (broken != nullptr) {
    WriteLog(std::u16string(broken) + u" (ProductPromotion\\HdPromConfig\\uPMPromParse)");
    return false;
  }
  if (size < Fn_BufLen) return true;
  const int32_t length = (size / Fn_BlockSize + 1) * Fn_BlockSize;
  F_Buffer.resize(static_cast<size_t>(length), 0);  // keeps the content, zero-fills the rest
  Fn_BufLen = length;
  return true;
}

void TPMPromParse::FreeBuffer() {
  std::vector<uint8_t>().swap(F_Buffer);
  Fn_BufLen = 0;
}

}  // namespace zvxpp
