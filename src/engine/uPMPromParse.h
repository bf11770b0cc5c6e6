// The PM engine: one promotion at node position 4.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/uPPCFileParse.h"
#include "engine/engine_common.h"
#include "engine/product_info.h"

namespace zvxpp {

class TPPCNeed;
class TPPCNode;

class TPMPromParse final : public PromParseBase {
 public:
  TPMPromParse();
  ~TPMPromParse() override;

  void SetProductInfo(const TPMProductInfo& info);
  // Logs "[(PM)ZVXPP.dll] --- " + msg.
  void WriteLog(std::u16string_view msg) const override;

  // The chosen node and need (owned by FFileParse), none until chosen.
  TPPCNeed* FPMNeed = nullptr;
  TPPCNode* FPMNode = nullptr;
  bool FIconFirst = false;
  bool FTipFirst = false;
  int32_t Fn_Pos = 4;
  int32_t Fn_Days = 0;
  std::vector<uint8_t> F_Buffer;
  int32_t Fn_BufLen = 0;
  int32_t Fn_BlockSize = 512;
};

}  // namespace zvxpp
