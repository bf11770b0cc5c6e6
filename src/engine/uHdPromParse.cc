/*
 * Implements the HD engine's loading, product-info intake and log prefix. After each load,
 * FHdPromData points into the HD section of the container the base holds.
 */
#include "engine/uHdPromParse.h"

#include "platform/uLog.h"

namespace zvxpp {

THdPromParse::THdPromParse() = default;

THdPromParse::~THdPromParse() = default;

bool THdPromParse::LoadConfig(std::u16string_view fullPath) {
  const bool loaded = PromParseBase::LoadConfig(fullPath);
  // Set to null when the base holds no container after the load.
  FHdPromData = FFileParse ? &FFileParse->FHdPromData : nullptr;
  return loaded;
}

void THdPromParse::SetProductInfo(const THdProductInfo& info) { TakeProductInfo(info); }

void THdPromParse::WriteLog(std::u16string_view msg) const {
  WriteDebugLog(std::u16string(u"[ZVXPP.dll] --- ") + std::u16string(msg));
}

}  // namespace zvxpp
