#include "engine/uHdPromParse.h"

#include "platform/uLog.h"

namespace zvxpp {

THdPromParse::THdPromParse() = default;

THdPromParse::~THdPromParse() = default;

void THdPromParse::SetProductInfo(const THdProductInfo& info) { TakeProductInfo(info); }

void THdPromParse::WriteLog(std::u16string_view msg) const {
  WriteDebugLog(std::u16string(u"[ZVXPP.dll] --- ") + std::u16string(msg));
}

}  // namespace zvxpp
