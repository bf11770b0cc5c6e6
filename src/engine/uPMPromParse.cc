/*
 * Implements the PM engine's product-info intake through the shared base, and the log prefix that
 * tells PM lines apart from HD ones.
 */
#include "engine/uPMPromParse.h"

#include "platform/uLog.h"

namespace zvxpp {

TPMPromParse::TPMPromParse() = default;

TPMPromParse::~TPMPromParse() = default;

void TPMPromParse::SetProductInfo(const TPMProductInfo& info) { TakeProductInfo(info); }

void TPMPromParse::WriteLog(std::u16string_view msg) const {
  WriteDebugLog(std::u16string(u"[(PM)ZVXPP.dll] --- ") + std::u16string(msg));
}

}  // namespace zvxpp
