/*
 * Reads, checks and writes the 20-byte header whose recorded size and addend sum guard the file.
 * SaveToStream writes the current file_size_, so a writer saves the header first and sets the real
 * size afterwards with WriteSize at offset 0.
 */
#include "container/file_header.h"

#include <random>

#include "platform/log.h"

namespace zvxpp {

void FileHeader::Parse(ReadStream& stream) {
  file_size_ = ReadNumber(stream, 4);
  filler1_ = static_cast<int32_t>(ReadNumber(stream, 2));
  addend1_ = static_cast<int32_t>(ReadNumber(stream, 2));
  filler2_ = static_cast<int32_t>(ReadNumber(stream, 2));
  addend2_ = static_cast<int32_t>(ReadNumber(stream, 2));
  filler3_ = static_cast<int32_t>(ReadNumber(stream, 1));
  addend_sum_ = static_cast<int32_t>(ReadNumber(stream, 3));
  hd_position_ = static_cast<int32_t>(ReadNumber(stream, 4));
}

bool FileHeader::CheckFile(size_t stream_size) const {
  // The size test runs first, so a file of the wrong size logs FileSize even when its sum is also
  // wrong.
  if (stream_size != file_size_) {
    WriteDebugLog("[File Error] FileSize");
    return false;
  }
  if (addend1_ + addend2_ != addend_sum_) {
    WriteDebugLog("[File Error] Add");
    return false;
  }
  return true;
}

void FileHeader::SaveToStream(WriteStream& stream) {
  // One generator per thread, seeded once.
  static thread_local std::mt19937 random{std::random_device{}()};
  // Addends stay at most 65534, so their sum, at most 131068, fits the 3-byte field: 40000 + 30000
  // writes 70000.
  std::uniform_int_distribution<int32_t> word(0, 65534);
  std::uniform_int_distribution<int32_t> byte(0, 254);
  filler1_ = word(random);
  addend1_ = word(random);
  filler2_ = word(random);
  addend2_ = word(random);
  filler3_ = byte(random);
  addend_sum_ = addend1_ + addend2_;
  stream.WriteNumber(file_size_, 4);
  stream.WriteNumber(static_cast<uint32_t>(filler1_), 2);
  stream.WriteNumber(static_cast<uint32_t>(addend1_), 2);
  stream.WriteNumber(static_cast<uint32_t>(filler2_), 2);
  stream.WriteNumber(static_cast<uint32_t>(addend2_), 2);
  stream.WriteNumber(static_cast<uint32_t>(filler3_), 1);
  stream.WriteNumber(static_cast<uint32_t>(addend_sum_), 3);
  stream.WriteNumber(static_cast<uint32_t>(hd_position_), 4);
}

void FileHeader::WriteSize(WriteStream& stream, uint32_t size) {
  file_size_ = size;
  stream.WriteNumber(size, 4);
}

}  // namespace zvxpp
