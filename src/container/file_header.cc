#include "container/file_header.h"

#include <random>

#include "platform/log.h"

namespace zvxpp {

void TPPCEncode::Parse(ReadStream& stream) {
  Fn_Size = ReadNumber(stream, 4);
  Fn_Num1 = static_cast<int32_t>(ReadNumber(stream, 2));
  Fn_Add1 = static_cast<int32_t>(ReadNumber(stream, 2));
  Fn_Num2 = static_cast<int32_t>(ReadNumber(stream, 2));
  Fn_Add2 = static_cast<int32_t>(ReadNumber(stream, 2));
  Fn_Num3 = static_cast<int32_t>(ReadNumber(stream, 1));
  Fn_Sum = static_cast<int32_t>(ReadNumber(stream, 3));
  Fn_Num4 = static_cast<int32_t>(ReadNumber(stream, 4));
}

bool TPPCEncode::CheckFile(size_t nStreamSize) const {
  if (nStreamSize != Fn_Size) {
    WriteDebugLog("[File Error] FileSize");
    return false;
  }
  if (Fn_Add1 + Fn_Add2 != Fn_Sum) {
    WriteDebugLog("[File Error] Add");
    return false;
  }
  return true;
}

void TPPCEncode::SaveToStream(WriteStream& stream) {
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int32_t> word(0, 65534);
  std::uniform_int_distribution<int32_t> byte(0, 254);
  Fn_Num1 = word(random);
  Fn_Add1 = word(random);
  Fn_Num2 = word(random);
  Fn_Add2 = word(random);
  Fn_Num3 = byte(random);
  Fn_Sum = Fn_Add1 + Fn_Add2;
  stream.WriteNumber(Fn_Size, 4);
  stream.WriteNumber(static_cast<uint32_t>(Fn_Num1), 2);
  stream.WriteNumber(static_cast<uint32_t>(Fn_Add1), 2);
  stream.WriteNumber(static_cast<uint32_t>(Fn_Num2), 2);
  stream.WriteNumber(static_cast<uint32_t>(Fn_Add2), 2);
  stream.WriteNumber(static_cast<uint32_t>(Fn_Num3), 1);
  stream.WriteNumber(static_cast<uint32_t>(Fn_Sum), 3);
  stream.WriteNumber(static_cast<uint32_t>(Fn_Num4), 4);
}

void TPPCEncode::WriteSize(WriteStream& stream, uint32_t nSize) {
  Fn_Size = nSize;
  stream.WriteNumber(nSize, 4);
}

}  // namespace zvxpp
