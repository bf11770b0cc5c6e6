// The HD engine: icon, banner and new-banner slots.
//
// Each slot has a node position, a chosen node and a current need:
//   slot        type  position  walk word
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
#include "engine/engine_base.h"
#include "engine/hd_info.h"
#include "engine/product_info.h"
#include "engine/rules/rule_context.h"
#include "engine/trace.h"

namespace zvxpp {

class Condition;
class HdNode;
class HdWindow;

class HdEngine final : public EngineBase {
 public:
  // The slot type numbers of the host queries and record operations.
  static constexpr int32_t kIconType = 1;
  static constexpr int32_t kBannerType = 2;
  static constexpr int32_t kNewBannerType = 3;
  // Units of the font name buffer, the terminator included.
  static constexpr size_t kFontNameUnits = 260;

  HdEngine();
  ~HdEngine() override;

  // EngineBase::LoadConfig, then keeps the container's HD section in
  // hd_section_.
  bool LoadConfig(std::u16string_view full_path);
  void SetProductInfo(const HostDescription& info);
  // Logs "[ZVXPP.dll] --- " + msg.
  void WriteLog(std::u16string_view msg) const override;

  // ---- selection ------------------------------------------------------------
  // True when the slot has a need; icon and banner walk only while open.
  bool IsShowIcon();
  bool IsShowBanner();
  // Clears the new banner's need and walks again (its node stays).
  bool IsShowNewBanner();
  // Round of the slot's chosen node; -1 without one or for another type.
  int32_t GetCurrentPopWindowRound(int32_t type) const;
  // The node's close type mapped with the slot's first-show flag; 0 without
  // a node or for another type.
  int32_t GetClickedState(int32_t type) const;
  // With a configuration loaded: the delete-all pass, then NodeWalk.
  void ChooseNodes();
  // Walks the open slots; true when at least one slot has a need afterwards.
  bool NodeWalk();
  // What the shared rules and records read of this engine, for `slot` and
  // the node with key `node_key`.
  RuleContext MakeRuleContext(TraceSlot slot = TraceSlot::kPm, uint32_t node_key = 0) const;

  // ---- content (each request looks up with the host's language, licence
  // kind, user kind and `flag4`) -----------------------------------------------
  void GetIcon(HdImageInfo& info, int32_t flag4) const;
  void GetBanner(HdBannerInfo& info, int32_t flag4) const;
  // Resets the banner part only; the close part keeps what the caller set.
  void GetNewBanner(HdNewBannerInfo& info, int32_t flag4) const;
  // The banner window's type value; 0 when none.
  int32_t GetBannerType(int32_t flag4) const;
  // Resets `info` with font_name in the font name buffer, then reads font
  // kind `type` (0-9); `index` picks the font inside a title or
  // description block. False when nothing was read.
  bool GetFont(HdFontInfo& info, int32_t flag4, int32_t type, int32_t index);
  // Text kind `ch` (0-10); empty when none.
  std::u16string GetText(int32_t ch, int32_t flag4) const;
  // The slot's URL with the host parameters filled in; empty without a node.
  std::u16string GetUrl(int32_t type) const;
  // The slot's statistics text; empty without a node.
  std::u16string GetStat(int32_t type) const;

  // ---- records (type 1-3 selects the slot's need; any other: none) -------------
  bool WriteShowW(int32_t type);
  bool WriteClickedW(int32_t type);
  bool WriteNewBannerCloseW(int32_t type);
  bool WriteDeleteW(int32_t type);
  bool ReadShowR(int32_t type) const;
  bool ReadClickedR(int32_t type) const;
  bool ReadNewBannerCloseR(int32_t type) const;

  // The HD section of config_ once a configuration is loaded; none before.
  HdSection* hd_section_ = nullptr;
  // The chosen node and need of each slot (owned by config_), none until chosen.
  Condition* icon_condition_ = nullptr;
  HdNode* icon_node_ = nullptr;
  Condition* banner_condition_ = nullptr;
  HdNode* banner_node_ = nullptr;
  Condition* new_banner_condition_ = nullptr;
  HdNode* new_banner_node_ = nullptr;
  bool icon_first_ = false;
  bool banner_first_ = false;
  bool new_banner_first_ = false;
  int32_t days_ = 0;
  int32_t state_ = 0;
  std::array<char16_t, kFontNameUnits> font_name_{};
  // The last text, URL or statistics text handed to the host; valid until
  // the next such request or the engine is freed.
  std::u16string result_text_;
  // Receives rule verdicts when set; none by default.
  TraceObserver* trace_ = nullptr;

 private:
  // Keeps the needs CheckNeeds examines in the slot of the node's position.
  class SlotRecorder;
  // Holds walk_logging_ for the duration of one ChooseNodes.
  class WalkLogScope;

  // One slot: its numbers and the engine fields that hold its state.
  struct SlotFields {
    int32_t type;
    uint8_t position;
    std::u16string_view word;  // in the walk's log lines
    TraceSlot trace;
    Condition* HdEngine::*need;
    HdNode* HdEngine::*node;
    bool HdEngine::*first;
  };
  static const std::array<SlotFields, 3> kSlots;
  // The slot of type number `type`, or nullptr.
  static const SlotFields* SlotOfType(int32_t type);
  // The slot a node at `position` feeds: 2 icon, 3 banner, any other the new banner.
  static const SlotFields& SlotOfPosition(uint8_t position);

  // The slot's current need or chosen node; none for another type.
  Condition* NeedOfType(int32_t type) const;
  const HdNode* NodeOfType(int32_t type) const;
  // Steps shared by GetBanner and GetNewBanner, after the reset.
  void ReadBannerPart(const HdWindow& window, HdBannerInfo& info, uint32_t flag4) const;
  void SetHdFontResult(const TextInfo& text, HdFontInfo& info);

  // While ChooseNodes runs: whether the log is on. A walk writes thousands
  // of lines and the switch cannot change under it, so it is read once per
  // walk; outside a walk every line asks afresh.
  std::optional<bool> walk_logging_;
};

}  // namespace zvxpp
