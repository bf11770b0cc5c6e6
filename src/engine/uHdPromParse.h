// The HD engine: icon, banner and new-banner slots.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "container/uPPCFileParse.h"
#include "engine/engine_common.h"
#include "engine/product_info.h"

namespace zvxpp {

class TPPCNeed;
class THdNode;

class THdPromParse final : public PromParseBase {
 public:
  THdPromParse();
  ~THdPromParse() override;

  // PromParseBase::LoadConfig, then keeps the container's HD section in
  // FHdPromData.
  bool LoadConfig(std::u16string_view fullPath);
  void SetProductInfo(const THdProductInfo& info);
  // Logs "[ZVXPP.dll] --- " + msg.
  void WriteLog(std::u16string_view msg) const override;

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
  int32_t Fn_State = 0;
  std::array<char16_t, 260> FArr_Char{};
};

}  // namespace zvxpp
