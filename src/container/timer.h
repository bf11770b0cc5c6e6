// A countdown timer of a PM window (kept for the authoring side).
//
// Encoding: type (1 byte), close code (1), time value (2), 32 extra bytes,
// the font (text block without underline list), flag of the font entries (4).
// Extra bytes 0-11: six unsigned 16-bit positions: minutes left, minutes top,
// seconds left, seconds top, milliseconds left, milliseconds top; 12-31 are
// not interpreted.
#pragma once

#include <array>
#include <cstdint>

#include "container/block.h"
#include "container/text_block.h"

namespace zvxpp {

struct TimerPoint {
  int32_t left = 0;
  int32_t top = 0;
};

class Timer : public ConfigPart {
 public:
  static constexpr size_t kExtraSize = 32;

  Timer() = default;

  // Reads the encoding above.
  void Parse(ReadStream& stream);
  void SaveToStream(WriteStream& stream) const;

  int32_t GetTimerType() const { return type_; }
  void SetTimerType(int32_t option) { type_ = option; }
  int32_t GetTImerTime() const { return number_; }
  void SetTimerTime(int32_t num) { number_ = num; }

  // Stores the low 16 bits of the minutes, seconds and milliseconds points
  // (in that order) into the extra bytes; answers 3.
  int WritePositionData(const std::array<TimerPoint, 3>& points);
  // The six stored positions; the last is the milliseconds' top.
  void ShowPositionData(int32_t& min_left, int32_t& min_top, int32_t& sec_left, int32_t& sec_top,
                        int32_t& msec_left, int32_t& mesc_right) const;

  // Copies type, close code, time value and the extra bytes; not the font
  // and not the flag.
  void Assign(const Timer& source);

  int32_t type_ = -1;    // TimerType
  int32_t close_code_ = 0;  // OnClose
  int32_t number_ = 0;      // TimerNum
  std::array<uint8_t, kExtraSize> positions_{};
  TextBlock font_{false};  // FontData
  int32_t font_flag_ = 0;     // TimerFlag: the flag of the font's entries
};

}  // namespace zvxpp
