// The HD engine: icon, banner and new-banner slots.
//
// Each slot has a node position, a chosen node and a current need:
//   slot        nType  position  walk word
//   icon        1      2         "icon"
//   banner      2      3         "banner"
//   new banner  3      8         "New Banner"
// One walk (NodeWalk) fills every open slot, rounds outermost; icon and
// banner keep their choice for the life of the engine, the new banner is
// chosen afresh at every IsShowNewBanner.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "container/config.h"
#include "engine/engine_common.h"
#include "engine/hd_info.h"
#include "engine/product_info.h"
#include "engine/rules/rule_context.h"
#include "engine/trace.h"

namespace zvxpp {

class TPPCNeed;
class THdNode;
class THdWindow;

class THdPromParse final : public PromParseBase {
 public:
  // The slot type numbers of the host queries and record operations.
  static constexpr int32_t kIconType = 1;
  static constexpr int32_t kBannerType = 2;
  static constexpr int32_t kNewBannerType = 3;
  // Units of the font name buffer, the terminator included.
  static constexpr size_t kFontNameUnits = 260;

  THdPromParse();
  ~THdPromParse() override;

  // PromParseBase::LoadConfig, then keeps the container's HD section in
  // FHdPromData.
  bool LoadConfig(std::u16string_view fullPath);
  void SetProductInfo(const HostDescription& info);
  // Logs "[ZVXPP.dll] --- " + msg.
  void WriteLog(std::u16string_view msg) const override;

  // ---- selection ------------------------------------------------------------
  // True when the slot has a need; icon and banner walk only while open.
  bool IsShowIcon();
  bool IsShowBanner();
  // Clears the new banner's need and walks again (its node stays).
  bool IsShowNewBanner();
  // Round of the slot's chosen node; -1 without one or for another nType.
  int32_t GetCurrentPopWindowRound(int32_t nType) const;
  // The node's close type mapped with the slot's first-show flag; 0 without
  // a node or for another nType.
  int32_t GetClickedState(int32_t nType) const;
  // With a configuration loaded: the delete-all pass, then NodeWalk.
  void ChooseNodes();
  // Walks the open slots; true when at least one slot has a need afterwards.
  bool NodeWalk();
  // What the shared rules and records read of this engine, for `slot` and
  // the node with key `node_key`.
  RuleContext MakeRuleContext(TraceSlot slot = TraceSlot::kPm, uint32_t node_key = 0) const;

  // ---- content (each request looks up with the host's language, licence
  // kind, user kind and `flag4`) -----------------------------------------------
  void GetIcon(THdImageInfo& info, int32_t flag4) const;
  void GetBanner(THdBannerInfo& info, int32_t flag4) const;
  // Resets the banner part only; the close part keeps what the caller set.
  void GetNewBanner(THdNewBannerInfo& info, int32_t flag4) const;
  // The banner window's type value; 0 when none.
  int32_t GetBannerType(int32_t flag4) const;
  // Resets `info` with szFontName in the font name buffer, then reads font
  // kind `nType` (0-9); `dIndex` picks the font inside a title or
  // description block. False when nothing was read.
  bool GetFont(THdFontInfo& info, int32_t flag4, int32_t nType, int32_t dIndex);
  // Text kind `ch` (0-10); empty when none.
  std::u16string GetText(int32_t ch, int32_t flag4) const;
  // The slot's URL with the host parameters filled in; empty without a node.
  std::u16string GetUrl(int32_t nType) const;
  // The slot's statistics text; empty without a node.
  std::u16string GetStat(int32_t nType) const;

  // ---- records (nType 1-3 selects the slot's need; any other: none) -------------
  bool WriteShowW(int32_t nType);
  bool WriteClickedW(int32_t nType);
  bool WriteNewBannerCloseW(int32_t nType);
  bool WriteDeleteW(int32_t nType);
  bool ReadShowR(int32_t nType) const;
  bool ReadClickedR(int32_t nType) const;
  bool ReadNewBannerCloseR(int32_t nType) const;

  // The HD section of FFileParse once a configuration is loaded; none before.
  THdPromData* FHdPromData = nullptr;
  // The chosen node and need of each slot (owned by FFileParse), none until chosen.
  TPPCNeed* FIconNeed = nullptr;
  THdNode* FIconNode = nullptr;
  TPPCNeed* FBannerNeed = nullptr;
  THdNode* FBannerNode = nullptr;
  TPPCNeed* FNewBannerNeed = nullptr;
  THdNode* FNewBannerNode = nullptr;
  bool FIconFirst = false;
  bool FBannerFirst = false;
  bool FNewBannerFirst = false;
  int32_t Fn_Days = 0;
  int32_t Fn_State = 0;
  std::array<char16_t, kFontNameUnits> FArr_Char{};
  // The last text, URL or statistics text handed to the host; valid until
  // the next such request or the engine is freed.
  std::u16string FResultText;
  // Receives rule verdicts when set; none by default.
  TraceObserver* FTrace = nullptr;

 private:
  // Keeps the needs CheckNeeds examines in the slot of the node's position.
  class SlotRecorder;
  // Holds FWalkLogging for the duration of one ChooseNodes.
  class WalkLogScope;

  // One slot: its numbers and the engine fields that hold its state.
  struct SlotFields {
    int32_t type;
    uint8_t position;
    std::u16string_view word;  // in the walk's log lines
    TraceSlot trace;
    TPPCNeed* THdPromParse::*need;
    THdNode* THdPromParse::*node;
    bool THdPromParse::*first;
  };
  static const std::array<SlotFields, 3> kSlots;
  // The slot of type number `nType`, or nullptr.
  static const SlotFields* SlotOfType(int32_t nType);
  // The slot a node at `position` feeds: 2 icon, 3 banner, any other the new banner.
  static const SlotFields& SlotOfPosition(uint8_t position);

  // The slot's current need or chosen node; none for another nType.
  TPPCNeed* NeedOfType(int32_t nType) const;
  const THdNode* NodeOfType(int32_t nType) const;
  // Steps shared by GetBanner and GetNewBanner, after the reset.
  void ReadBannerPart(const THdWindow& window, THdBannerInfo& info, uint32_t flag4) const;
  void SetHdFontResult(const TPPCTextInfo& text, THdFontInfo& info);

  // While ChooseNodes runs: whether the log is on. A walk writes thousands
  // of lines and the switch cannot change under it, so it is read once per
  // walk; outside a walk every line asks afresh.
  std::optional<bool> FWalkLogging;
};

}  // namespace zvxpp
