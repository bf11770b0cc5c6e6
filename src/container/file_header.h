// The 20-byte header of a configuration file and its integrity check.
//
// offset 0  Fn_Size  4   total file size
//        4  Fn_Num1  2   filler          6  Fn_Add1 2  first addend
//        8  Fn_Num2  2   filler         10  Fn_Add2 2  second addend
//       12  Fn_Num3  1   filler         13  Fn_Sum  3  Fn_Add1 + Fn_Add2
//       16  Fn_Num4  4   position of the HD section (not read)
#pragma once

#include <cstdint>

#include "container/config_part.h"

namespace zvxpp {

class TPPCEncode : public TPPCBase {
 public:
  static constexpr size_t kSize = 20;

  TPPCEncode() = default;

  // Reads the 20 header bytes from `stream`.
  void Parse(ReadStream& stream);
  // Draws new random filler and addends, sets Fn_Sum and writes the header
  // with the current Fn_Size and Fn_Num4.
  void SaveToStream(WriteStream& stream);
  // Size test (`nStreamSize`, the size of the data the header was read
  // from, against Fn_Size), then sum test; logs "[File Error] FileSize" or
  // "[File Error] Add" on failure.
  bool CheckFile(size_t nStreamSize) const;
  void SetSize(uint32_t nSize) { Fn_Size = nSize; }
  // Sets Fn_Size and writes it as 4 bytes at the stream's position.
  void WriteSize(WriteStream& stream, uint32_t nSize);

  uint32_t Fn_Size = 0;
  int32_t Fn_Num1 = 0;
  int32_t Fn_Add1 = 0;
  int32_t Fn_Num2 = 0;
  int32_t Fn_Add2 = 0;
  int32_t Fn_Num3 = 0;
  int32_t Fn_Sum = 0;
  int32_t Fn_Num4 = 0;
};

}  // namespace zvxpp
