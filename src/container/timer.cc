/*
 * Reads and writes one timer record in a fixed order: type, close code, time value, the 32 extra
 * bytes, the font block and the font flag. Parse and SaveToStream mirror each other field by
 * field. The two position methods pack and unpack points within the first 12 extra bytes.
 */
#include "container/timer.h"

#include "base/coding.h"

namespace zvxpp {

void Timer::Parse(ReadStream& stream) {
  type_ = static_cast<int32_t>(ReadNumber(stream, 1));
  close_code_ = static_cast<int32_t>(ReadNumber(stream, 1));
  number_ = static_cast<int32_t>(ReadNumber(stream, 2));
  ReadData(stream, positions_.data(), positions_.size());
  font_.Parse(stream);
  font_flag_ = static_cast<int32_t>(ReadNumber(stream, 4));
}

void Timer::SaveToStream(WriteStream& stream) const {
  stream.WriteNumber(static_cast<uint32_t>(type_), 1);
  stream.WriteNumber(static_cast<uint32_t>(close_code_), 1);
  stream.WriteNumber(static_cast<uint32_t>(number_), 2);
  stream.Write(positions_.data(), positions_.size());
  font_.SaveToStream(stream);
  stream.WriteNumber(static_cast<uint32_t>(font_flag_), 4);
}

int Timer::WritePositionData(const std::array<TimerPoint, 3>& points) {
  for (size_t i = 0; i < points.size(); ++i) {
    // Point i takes bytes 4i to 4i+3, left first. For example, the seconds point (i = 1) goes to
    // bytes 4-5 and 6-7, and a left of 300 is stored as 0x2C 0x01.
    StoreLittleEndian(&positions_[4 * i], static_cast<uint32_t>(points[i].left), 2);
    StoreLittleEndian(&positions_[4 * i + 2], static_cast<uint32_t>(points[i].top), 2);
  }
  return static_cast<int>(points.size());
}

void Timer::ShowPositionData(int32_t& min_left, int32_t& min_top, int32_t& sec_left, int32_t& sec_top,
                                 int32_t& msec_left, int32_t& mesc_right) const {
  int32_t* out[] = {&min_left, &min_top, &sec_left, &sec_top, &msec_left, &mesc_right};
  // These are the same twelve bytes WritePositionData fills, read back as six consecutive 16-bit
  // words, so each value comes back in the range 0 to 65,535.
  for (size_t i = 0; i < 6; ++i) *out[i] = static_cast<int32_t>(LoadLittleEndian(&positions_[2 * i], 2));
}

void Timer::Assign(const Timer& source) {
  type_ = source.type_;
  close_code_ = source.close_code_;
  number_ = source.number_;
  positions_ = source.positions_;
}

}  // namespace zvxpp
