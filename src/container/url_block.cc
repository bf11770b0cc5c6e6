#include "container/url_block.h"

namespace zvxpp {

void TPPCUrl::Parse(ReadStream& stream) {
  ReadDataStrList(stream, F_UrlList, kUrlList);
  ReadDataList(stream, F_TypeList, kTypeList);
}

void TPPCUrl::SaveToStream(WriteStream& stream) const {
  WriteDataStrList(stream, F_UrlList, kUrlList);
  WriteDataList(stream, F_TypeList, kTypeList);
}

void TPPCUrl::Assign(const TPPCUrl& Source) {
  if (&Source == this) {
    // Copy first: appending to a list while walking it would invalidate the walk.
    TPPCUrl copy;
    copy.Assign(Source);
    Assign(copy);
    return;
  }
  CopyDataStrList(Source.F_UrlList, F_UrlList);
  CopyDataList(Source.F_TypeList, F_TypeList);
}

TPPCDataBase* TPPCUrl::GetUrl(uint32_t nFlag) { return GetFlagData(F_UrlList, nFlag, true, 0); }

void TPPCUrl::DelUrl(uint32_t nFlag) { DelFlagData(F_UrlList, nFlag); }

TPPCDataBase* TPPCUrl::GetType(int64_t nIndex, bool isCreate) {
  return GetIndexData(F_TypeList, nIndex, isCreate, 0);
}

void TPPCUrl::DelType(int64_t nIndex) {
  if (nIndex < 0 || static_cast<uint64_t>(nIndex) >= F_TypeList.size()) return;
  F_TypeList.erase(F_TypeList.begin() + static_cast<std::ptrdiff_t>(nIndex));
}

}  // namespace zvxpp
