/*
 * Reads, writes and copies the two lists of a URL block, and finds, creates or removes entries by
 * flag or by index.
 */
#include "container/url_block.h"

namespace zvxpp {

void UrlBlock::Parse(ReadStream& stream) {
  ReadDataStrList(stream, url_list_, kUrlList);
  ReadDataList(stream, type_list_, kTypeList);
}

void UrlBlock::SaveToStream(WriteStream& stream) const {
  WriteDataStrList(stream, url_list_, kUrlList);
  WriteDataList(stream, type_list_, kTypeList);
}

void UrlBlock::Assign(const UrlBlock& source) {
  if (&source == this) {
    // Copy first: appending to a list while walking it would invalidate the walk.
    UrlBlock copy;
    copy.Assign(source);
    // With the source equal to this, every entry ends up twice, as with any append.
    Assign(copy);
    return;
  }
  CopyDataStrList(source.url_list_, url_list_);
  CopyDataList(source.type_list_, type_list_);
}

Block* UrlBlock::GetUrl(uint32_t flag) { return GetFlagData(url_list_, flag, true, 0); }

void UrlBlock::DelUrl(uint32_t flag) { DelFlagData(url_list_, flag); }

Block* UrlBlock::GetType(int64_t index, bool create) {
  return GetIndexData(type_list_, index, create, 0);
}

void UrlBlock::DelType(int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= type_list_.size()) return;
  // Entries after the removed one move down by one. For example, removing index 0 turns the old
  // entry 1 into entry 0.
  type_list_.erase(type_list_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace zvxpp
