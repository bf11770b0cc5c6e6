// The PM engine: one promotion at node position 4.
//
// Selection (IsShow) runs the delete-all pass, then walks the nodes of
// position 4 round by round and number by number, and keeps the first node
// whose needs pass together with the passing need; the choice then stays
// for the life of the engine. Content requests read the chosen node;
// record requests write and read the marks of the chosen need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/config.h"
#include "engine/engine_base.h"
#include "engine/product_info.h"
#include "engine/rules/rule_context.h"
#include "engine/trace.h"

namespace zvxpp {

class Condition;
class PmNode;
class TextBlock;

// Result records of the content requests. The initialisers are the values
// the exports set before a request; a field a request does not set keeps
// its value.
struct PmImageInfo {
  const uint8_t* data = nullptr;  // image file bytes inside the image store
  int32_t length = 0;
  int32_t width = 0;  // icons only
  int32_t left = 0;
  int32_t top = 0;
};

struct PmTextInfo {
  const uint8_t* text = nullptr;  // UTF-16LE in the scratch buffer, then two zero bytes at least
  int32_t length = 0;                // bytes, terminator not counted
  int32_t max_width = 0;
  int32_t left = 0;  // or the placement marker 65,534 / 65,533
  int32_t top = 0;
  int32_t position = 0;
  int32_t align = 0;
  int32_t offset = 0;
};

struct PmFontInfo {
  uint32_t normal_color = 0;
  uint32_t hover_color = 0;
  uint32_t down_color = 0;
  int32_t font_size = -11;
  int32_t bold = 0;
  int32_t underline = 0;
  int32_t italic = 0;
  const char16_t* font_name = nullptr;  // zero-terminated, in the scratch buffer
};

class PmEngine final : public EngineBase {
 public:
  // Largest scratch request; a text or font name needing more is refused.
  static constexpr int32_t kMaxBufferRequest = 4096;

  PmEngine();
  ~PmEngine() override;

  void SetProductInfo(const HostDescription& info);
  // Logs "[(PM)ZVXPP.dll] --- " + msg.
  void WriteLog(std::u16string_view msg) const override;

  // ---- selection --------------------------------------------------------------
  // True once a node is chosen; the first call with a configuration runs the
  // delete-all pass and the walk, later calls after a choice answer at once.
  bool IsShow();
  // The tip rule over the chosen need; false while nothing is chosen.
  bool IsShowTip();

  // ---- content (false / 0 / empty while nothing is chosen) --------------------
  // `type`: bits 0-7 the content kind, 8-15 the sub-index, 16-23 the item
  // index of a custom-text font. `flag4`: its low byte is the fourth lookup
  // selector.
  bool GetImage(PmImageInfo& info, int32_t flag4, int32_t type) const;
  // `text` and `font_name` point into the scratch buffer: valid until the
  // next text or font request.
  bool GetText(PmTextInfo& info, int32_t flag4, int32_t type);
  bool GetFont(PmFontInfo& info, int32_t flag4, int32_t type);
  int32_t GetPromSwitch(int32_t type) const;
  std::u16string GetUrl(int32_t type) const;
  std::u16string GetStat(int32_t type) const;

  // ---- records on the chosen need ------------------------------------------------
  bool WriteShowW(int32_t type);
  bool WriteClickedW(int32_t type);
  bool WriteMiniTipCloseW(int32_t type);
  bool WriteDeleteW(int32_t type);
  bool ReadShowR(int32_t type);
  bool ReadClickedR(int32_t type);

  // ---- scratch buffer --------------------------------------------------------
  // Makes buffer_ at least `size` + 1 bytes long, growing in steps of
  // buffer_block_size_ and keeping its content. REQUIRES: 1 <= size <= 4096 and
  // buffer_block_size_ > 0; otherwise logs the broken requirement and answers
  // false, the buffer unchanged.
  bool GetBuffer(int32_t size);
  void FreeBuffer();

  // The context the shared rules and records run with for this engine.
  RuleContext MakeRuleContext() const;

  // The chosen node and need (owned by config_), none until chosen.
  Condition* chosen_condition_ = nullptr;
  PmNode* chosen_node_ = nullptr;
  bool icon_first_ = false;
  bool tip_first_ = false;
  int32_t position_ = 4;
  int32_t days_ = 0;
  std::vector<uint8_t> buffer_;  // buffer_length_ bytes
  int32_t buffer_length_ = 0;
  int32_t buffer_block_size_ = 512;
  // The last URL and the last statistics text handed to the host as C
  // strings, one per export, so that neither call frees the other's.
  std::u16string url_text_;
  std::u16string stat_text_;
  // Receives rule verdicts when set; not owned.
  TraceObserver* trace_ = nullptr;

 private:
  bool NodeWalk();

  // Content helpers (pm_content.cc).
  const Block* Lookup(const KeyedBlockList& list, int32_t flag4) const;
  const IndexedBlockList* GetIconList(uint32_t flag1, uint32_t flag2, uint32_t flag3, uint32_t flag4) const;
  const std::vector<std::unique_ptr<TextBlock>>* GetCustomTextList(uint32_t flag1, uint32_t flag2, uint32_t flag3,
                                                                   uint32_t flag4) const;
  bool HandImage(uint16_t index, PmImageInfo& info) const;
  // False only when the scratch buffer refused the text.
  bool CopyTextToBuffer(const Block* entry, PmTextInfo& info);
  // Text and position of a text block; `caption`: the position entry gives
  // the button caption's signed offset instead. `found`: whether either
  // entry exists.
  bool TextWithPosition(const TextBlock& block, bool caption, int32_t flag4, PmTextInfo& info, bool& found);
  bool CustomText(int32_t flag4, uint32_t sub, PmTextInfo& info, bool& found);
  bool SetFontResult(const TextInfo& text, PmFontInfo& info);
};

// "icon" for 1, "tip" for any other type.
std::u16string_view GetPromKindWord(int32_t type);

}  // namespace zvxpp
