// One audience condition of a promotion node.
//
// File layout, in this order (numbers little-endian):
//   window1_enabled_ 1 | window1_first_day_ 4, window1_last_day_ 4 (only when window1_enabled_ is 1)
//   window2_enabled_ 1 | window2_first_day_ 4, window2_last_day_ 4 (only when window2_enabled_ is 1)
//   languages_ 4 | versions_ 32 | licences_ 21 | trial_ 4 | users_ 4
//   full_screen_ 4 | delay_time_ 4 | zvx_promote_ 1
//   eight block lists with widths (count 1, flag 1, length 2):
//     check, days, process id, show, process id write, click, delete, tip close
//   tip_pop_window_ 1
//
// Byte areas (version, licence, user) are code lists: codes 0-254 in order,
// ended by the first 255 or the end of the area.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "container/block.h"

namespace zvxpp {

class Condition : public ConfigPart {
 public:
  static constexpr size_t kVersionBytes = 32;
  static constexpr size_t kLicenseBytes = 21;
  static constexpr size_t kTrialBytes = 4;
  static constexpr size_t kUsrBytes = 4;
  // Widths of the eight check and mark lists.
  static constexpr ListShape kMarkList{1, 1, 2};

  // GetText / SetText area selectors.
  static constexpr int kVersionText = 1;
  static constexpr int kLicenseText = 2;
  static constexpr int kUsrText = 3;

  // All numbers 0, byte areas 255, lists empty.
  Condition();

  // Reads the layout above from `stream`; never fails (missing bytes read
  // as 0, missing list blocks as 0xFF).
  void Parse(ReadStream& stream);
  // Writes the layout above; the window days only when their enable byte is 1.
  void SaveToStream(WriteStream& stream) const;

  // True when the area is empty (first byte 255); otherwise true when the low
  // 8 bits of `b` equal a code listed before the first 255 or the area's
  // end. The terminator is never a member: a host code of 255 is admitted
  // only by an empty list.
  static bool InBytes(int64_t b, std::span<const uint8_t> bytes);
  bool InVersion(int64_t b) const { return InBytes(b, versions_); }
  bool InUsr(int64_t b) const { return InBytes(b, users_); }
  // The licence codes an empty licence list admits.
  static constexpr std::array<uint8_t, 3> kDefaultLicenses = {1, 5, 6};
  // An empty licence list admits exactly kDefaultLicenses.
  bool InLicense(int64_t b) const;

  // The 24-bit day count and the comparison type (1: at least, 2: below).
  void GetTrial(uint32_t& day, uint32_t& type) const;
  // Stores the low 24 bits of `nDay` and the low 8 bits of `type`.
  void SetTrial(uint32_t day, uint32_t type);

  // The codes of an area (kVersionText, kLicenseText, kUsrText) as decimal
  // numbers joined by ";"; empty for any other `lType`.
  std::u16string GetText(int type) const;
  // Refills the area with 255 and stores every ";"-separated piece that is
  // an integer from 0 to 254, in order, until the area is full. Other
  // `lType` values change nothing.
  void SetText(int type, std::u16string_view text);

  // Copies every number and byte area; appends copies of the eight lists.
  void Assign(const Condition& source);

  // ---- properties ----------------------------------------------------------
  uint8_t Stime1Enable() const { return window1_enabled_; }
  uint32_t Stime1() const { return window1_first_day_; }
  uint32_t Etime1() const { return window1_last_day_; }
  uint8_t Stime2Enable() const { return window2_enabled_; }
  uint32_t Stime2() const { return window2_first_day_; }
  uint32_t Etime2() const { return window2_last_day_; }
  uint32_t Lang() const { return languages_; }
  uint32_t FullScreen() const { return full_screen_; }
  uint32_t DelayTime() const { return delay_time_; }
  uint8_t ZVXPromote() const { return zvx_promote_; }
  uint8_t TipPopWindow() const { return tip_pop_window_; }
  IndexedBlockList& CheckList() { return check_list_; }
  IndexedBlockList& DaysList() { return days_list_; }
  IndexedBlockList& PIDList() { return process_id_list_; }
  IndexedBlockList& ShowWList() { return show_marks_; }
  IndexedBlockList& PIDWList() { return process_id_marks_; }
  IndexedBlockList& ClickWList() { return click_marks_; }
  IndexedBlockList& DeleteWList() { return delete_marks_; }
  IndexedBlockList& CloseWList() { return tip_close_marks_; }
  const IndexedBlockList& CheckList() const { return check_list_; }
  const IndexedBlockList& DaysList() const { return days_list_; }
  const IndexedBlockList& PIDList() const { return process_id_list_; }
  const IndexedBlockList& ShowWList() const { return show_marks_; }
  const IndexedBlockList& PIDWList() const { return process_id_marks_; }
  const IndexedBlockList& ClickWList() const { return click_marks_; }
  const IndexedBlockList& DeleteWList() const { return delete_marks_; }
  const IndexedBlockList& CloseWList() const { return tip_close_marks_; }

  // ---- fields, in file order -------------------------------------------------
  uint8_t window1_enabled_ = 0;
  uint32_t window1_first_day_ = 0;
  uint32_t window1_last_day_ = 0;
  uint8_t window2_enabled_ = 0;
  uint32_t window2_first_day_ = 0;
  uint32_t window2_last_day_ = 0;
  uint32_t languages_ = 0;
  std::array<uint8_t, kVersionBytes> versions_;
  std::array<uint8_t, kLicenseBytes> licences_;
  std::array<uint8_t, kTrialBytes> trial_;
  std::array<uint8_t, kUsrBytes> users_;
  uint32_t full_screen_ = 0;
  uint32_t delay_time_ = 0;
  uint8_t zvx_promote_ = 0;
  IndexedBlockList check_list_;
  IndexedBlockList days_list_;
  IndexedBlockList process_id_list_;
  IndexedBlockList show_marks_;
  IndexedBlockList process_id_marks_;
  IndexedBlockList click_marks_;
  IndexedBlockList delete_marks_;
  IndexedBlockList tip_close_marks_;
  uint8_t tip_pop_window_ = 0;

 private:
  // The eight lists in file order.
  std::array<IndexedBlockList*, 8> Lists();
  std::array<const IndexedBlockList*, 8> Lists() const;
};

}  // namespace zvxpp
