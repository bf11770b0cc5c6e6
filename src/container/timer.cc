#include "container/timer.h"

#include "base/coding.h"

namespace zvxpp {

void TPPCTimer::Parse(ReadStream& stream) {
  Fn_Type = static_cast<int32_t>(ReadNumber(stream, 1));
  Fn_OnClose = static_cast<int32_t>(ReadNumber(stream, 1));
  Fn_Num = static_cast<int32_t>(ReadNumber(stream, 2));
  ReadData(stream, F_Extra.data(), F_Extra.size());
  F_Font.Parse(stream);
  F_nFlag = static_cast<int32_t>(ReadNumber(stream, 4));
}

void TPPCTimer::SaveToStream(WriteStream& stream) const {
  stream.WriteNumber(static_cast<uint32_t>(Fn_Type), 1);
  stream.WriteNumber(static_cast<uint32_t>(Fn_OnClose), 1);
  stream.WriteNumber(static_cast<uint32_t>(Fn_Num), 2);
  stream.Write(F_Extra.data(), F_Extra.size());
  F_Font.SaveToStream(stream);
  stream.WriteNumber(static_cast<uint32_t>(F_nFlag), 4);
}

int TPPCTimer::WritePositionData(const std::array<TimerPoint, 3>& points) {
  for (size_t i = 0; i < points.size(); ++i) {
    StoreLittleEndian(&F_Extra[4 * i], static_cast<uint32_t>(points[i].left), 2);
    StoreLittleEndian(&F_Extra[4 * i + 2], static_cast<uint32_t>(points[i].top), 2);
  }
  return static_cast<int>(points.size());
}

void TPPCTimer::ShowPositionData(int32_t& min_left, int32_t& min_top, int32_t& sec_left, int32_t& sec_top,
                                 int32_t& msec_left, int32_t& mesc_right) const {
  int32_t* out[] = {&min_left, &min_top, &sec_left, &sec_top, &msec_left, &mesc_right};
  for (size_t i = 0; i < 6; ++i) *out[i] = static_cast<int32_t>(LoadLittleEndian(&F_Extra[2 * i], 2));
}

void TPPCTimer::Assign(const TPPCTimer& Source) {
  Fn_Type = Source.Fn_Type;
  Fn_OnClose = Source.Fn_OnClose;
  Fn_Num = Source.Fn_Num;
  F_Extra = Source.F_Extra;
}

}  // namespace zvxpp
