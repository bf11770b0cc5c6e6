// The 20-byte header of a configuration file and its integrity check.
//
// offset 0  file_size_  4   total file size
//        4  filler1_  2   filler          6  addend1_ 2  first addend
//        8  filler2_  2   filler         10  addend2_ 2  second addend
//       12  filler3_  1   filler         13  addend_sum_  3  addend1_ + addend2_
//       16  hd_position_  4   position of the HD section (not read)
#pragma once

#include <cstdint>

#include "container/block.h"

namespace zvxpp {

class FileHeader : public ConfigPart {
 public:
  static constexpr size_t kSize = 20;

  FileHeader() = default;

  // Reads the 20 header bytes from `stream`.
  void Parse(ReadStream& stream);
  // Draws new random filler and addends, sets addend_sum_ and writes the header
  // with the current file_size_ and hd_position_.
  void SaveToStream(WriteStream& stream);
  // Size test (`nStreamSize`, the size of the data the header was read
  // from, against file_size_), then sum test; logs "[File Error] FileSize" or
  // "[File Error] Add" on failure.
  bool CheckFile(size_t stream_size) const;
  void SetSize(uint32_t size) { file_size_ = size; }
  // Sets file_size_ and writes it as 4 bytes at the stream's position.
  void WriteSize(WriteStream& stream, uint32_t size);

  uint32_t file_size_ = 0;
  int32_t filler1_ = 0;
  int32_t addend1_ = 0;
  int32_t filler2_ = 0;
  int32_t addend2_ = 0;
  int32_t filler3_ = 0;
  int32_t addend_sum_ = 0;
  int32_t hd_position_ = 0;
};

}  // namespace zvxpp
