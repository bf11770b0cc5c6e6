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
#include "engine/engine_common.h"
#include "engine/product_info.h"
#include "engine/rules/rule_context.h"
#include "engine/trace.h"

namespace zvxpp {

class TPPCNeed;
class TPPCNode;
class TPPCText;

// Result records of the content requests. The initialisers are the values
// the exports set before a request; a field a request does not set keeps
// its value.
struct TPMImageInfo {
  const uint8_t* pData = nullptr;  // image file bytes inside the image store
  int32_t nLen = 0;
  int32_t nWidth = 0;  // icons only
  int32_t nLeft = 0;
  int32_t nTop = 0;
};

struct TPMTextInfo {
  const uint8_t* pText = nullptr;  // UTF-16LE in the scratch buffer, then two zero bytes at least
  int32_t nLen = 0;                // bytes, terminator not counted
  int32_t nMaxWidth = 0;
  int32_t nLeft = 0;  // or the placement marker 65,534 / 65,533
  int32_t nTop = 0;
  int32_t nPos = 0;
  int32_t nAlign = 0;
  int32_t nOffset = 0;
};

struct TPMFontInfo {
  uint32_t nNormalColor = 0;
  uint32_t nHoverColor = 0;
  uint32_t nDownColor = 0;
  int32_t nFontSize = -11;
  int32_t nBold = 0;
  int32_t nUnderline = 0;
  int32_t nItalic = 0;
  const char16_t* szFontName = nullptr;  // zero-terminated, in the scratch buffer
};

class TPMPromParse final : public PromParseBase {
 public:
  // Largest scratch request; a text or font name needing more is refused.
  static constexpr int32_t kMaxBufferRequest = 4096;

  TPMPromParse();
  ~TPMPromParse() override;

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
  // `nType`: bits 0-7 the content kind, 8-15 the sub-index, 16-23 the item
  // index of a custom-text font. `flag4`: its low byte is the fourth lookup
  // selector.
  bool GetImage(TPMImageInfo& info, int32_t flag4, int32_t nType) const;
  // `pText` and `szFontName` point into the scratch buffer: valid until the
  // next text or font request.
  bool GetText(TPMTextInfo& info, int32_t flag4, int32_t nType);
  bool GetFont(TPMFontInfo& info, int32_t flag4, int32_t nType);
  int32_t GetPromSwitch(int32_t nType) const;
  std::u16string GetUrl(int32_t nType) const;
  std::u16string GetStat(int32_t nType) const;

  // ---- records on the chosen need ------------------------------------------------
  bool WriteShowW(int32_t nType);
  bool WriteClickedW(int32_t nType);
  bool WriteMiniTipCloseW(int32_t nType);
  bool WriteDeleteW(int32_t nType);
  bool ReadShowR(int32_t nType);
  bool ReadClickedR(int32_t nType);

  // ---- scratch buffer --------------------------------------------------------
  // Makes F_Buffer at least `size` + 1 bytes long, growing in steps of
  // Fn_BlockSize and keeping its content. REQUIRES: 1 <= size <= 4096 and
  // Fn_BlockSize > 0; otherwise logs the broken requirement and answers
  // false, the buffer unchanged.
  bool GetBuffer(int32_t size);
  void FreeBuffer();

  // The context the shared rules and records run with for this engine.
  RuleContext MakeRuleContext() const;

  // The chosen node and need (owned by FFileParse), none until chosen.
  TPPCNeed* FPMNeed = nullptr;
  TPPCNode* FPMNode = nullptr;
  bool FIconFirst = false;
  bool FTipFirst = false;
  int32_t Fn_Pos = 4;
  int32_t Fn_Days = 0;
  std::vector<uint8_t> F_Buffer;  // Fn_BufLen bytes
  int32_t Fn_BufLen = 0;
  int32_t Fn_BlockSize = 512;
  // The last URL and the last statistics text handed to the host as C
  // strings, one per export, so that neither call frees the other's.
  std::u16string F_UrlText;
  std::u16string F_StatText;
  // Receives rule verdicts when set; not owned.
  TraceObserver* FTrace = nullptr;

 private:
  bool NodeWalk();

  // Content helpers (pm_content.cc).
  const TPPCDataBase* Lookup(const KeyedBlockList& list, int32_t flag4) const;
  const IndexedBlockList* GetIconList(uint32_t flag1, uint32_t flag2, uint32_t flag3, uint32_t flag4) const;
  const std::vector<std::unique_ptr<TPPCText>>* GetCustomTextList(uint32_t flag1, uint32_t flag2, uint32_t flag3,
                                                                   uint32_t flag4) const;
  bool HandImage(uint16_t index, TPMImageInfo& info) const;
  // False only when the scratch buffer refused the text.
  bool CopyTextToBuffer(const TPPCDataBase* entry, TPMTextInfo& info);
  // Text and position of a text block; `caption`: the position entry gives
  // the button caption's signed offset instead. `found`: whether either
  // entry exists.
  bool TextWithPosition(const TPPCText& block, bool caption, int32_t flag4, TPMTextInfo& info, bool& found);
  bool CustomText(int32_t flag4, uint32_t sub, TPMTextInfo& info, bool& found);
  bool SetFontResult(const TPPCTextInfo& text, TPMFontInfo& info);
};

// "icon" for 1, "tip" for any other type.
std::u16string_view GetPromKindWord(int32_t nType);

}  // namespace zvxpp
