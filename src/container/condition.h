// One audience condition of a promotion node.
//
// File layout, in this order (numbers little-endian):
//   Fn_StimeEnable 1 | Fn_Stime1 4, Fn_Etime1 4 (only when Fn_StimeEnable is 1)
//   Fn_StimeEnable2 1 | Fn_Stime2 4, Fn_Etime2 4 (only when Fn_StimeEnable2 is 1)
//   Fn_Lang 4 | Fn_Version 32 | Fn_License 21 | Fn_Trial 4 | Fn_Usr 4
//   F_FullScreen 4 | F_DelayTime 4 | F_ZVXPromote 1
//   eight block lists with widths (count 1, flag 1, length 2):
//     check, days, process id, show, process id write, click, delete, tip close
//   Fn_pmTipPopWindow 1
//
// Byte areas (version, licence, user) are code lists: codes 0-254 in order,
// ended by the first 255 or the end of the area.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "container/config_part.h"

namespace zvxpp {

class TPPCNeed : public TPPCBase {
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
  TPPCNeed();

  // Reads the layout above from `stream`; never fails (missing bytes read
  // as 0, missing list blocks as 0xFF).
  void Parse(ReadStream& stream);
  // Writes the layout above; the window days only when their enable byte is 1.
  void SaveToStream(WriteStream& stream) const;

  // True when the area is empty (first byte 255); otherwise true when the low
  // 8 bits of `b` equal a code listed before the first 255 or the area's
  // end. The terminator is never a member: a host code of 255 is admitted
  // only by an empty list.
  static bool InBytes(int64_t b, std::span<const uint8_t> pBytes);
  bool InVersion(int64_t b) const { return InBytes(b, Fn_Version); }
  bool InUsr(int64_t b) const { return InBytes(b, Fn_Usr); }
  // The licence codes an empty licence list admits.
  static constexpr std::array<uint8_t, 3> kDefaultLicenses = {1, 5, 6};
  // An empty licence list admits exactly kDefaultLicenses.
  bool InLicense(int64_t b) const;

  // The 24-bit day count and the comparison type (1: at least, 2: below).
  void GetTrial(uint32_t& nDay, uint32_t& nType) const;
  // Stores the low 24 bits of `nDay` and the low 8 bits of `nType`.
  void SetTrial(uint32_t nDay, uint32_t nType);

  // The codes of an area (kVersionText, kLicenseText, kUsrText) as decimal
  // numbers joined by ";"; empty for any other `lType`.
  std::u16string GetText(int lType) const;
  // Refills the area with 255 and stores every ";"-separated piece that is
  // an integer from 0 to 254, in order, until the area is full. Other
  // `lType` values change nothing.
  void SetText(int lType, std::u16string_view text);

  // Copies every number and byte area; appends copies of the eight lists.
  void Assign(const TPPCNeed& Source);

  // ---- properties ----------------------------------------------------------
  uint8_t Stime1Enable() const { return Fn_StimeEnable; }
  uint32_t Stime1() const { return Fn_Stime1; }
  uint32_t Etime1() const { return Fn_Etime1; }
  uint8_t Stime2Enable() const { return Fn_StimeEnable2; }
  uint32_t Stime2() const { return Fn_Stime2; }
  uint32_t Etime2() const { return Fn_Etime2; }
  uint32_t Lang() const { return Fn_Lang; }
  uint32_t FullScreen() const { return F_FullScreen; }
  uint32_t DelayTime() const { return F_DelayTime; }
  uint8_t ZVXPromote() const { return F_ZVXPromote; }
  uint8_t pmTipPopWindow() const { return Fn_pmTipPopWindow; }
  IndexedBlockList& CheckList() { return F_CheckList; }
  IndexedBlockList& DaysList() { return F_DaysList; }
  IndexedBlockList& PIDList() { return F_PIDList; }
  IndexedBlockList& ShowWList() { return F_ShowWList; }
  IndexedBlockList& PIDWList() { return F_PIDWList; }
  IndexedBlockList& ClickWList() { return F_ClickWList; }
  IndexedBlockList& DeleteWList() { return F_DeleteWList; }
  IndexedBlockList& CloseWList() { return F_tipCloseWList; }
  const IndexedBlockList& CheckList() const { return F_CheckList; }
  const IndexedBlockList& DaysList() const { return F_DaysList; }
  const IndexedBlockList& PIDList() const { return F_PIDList; }
  const IndexedBlockList& ShowWList() const { return F_ShowWList; }
  const IndexedBlockList& PIDWList() const { return F_PIDWList; }
  const IndexedBlockList& ClickWList() const { return F_ClickWList; }
  const IndexedBlockList& DeleteWList() const { return F_DeleteWList; }
  const IndexedBlockList& CloseWList() const { return F_tipCloseWList; }

  // ---- fields, in file order -------------------------------------------------
  uint8_t Fn_StimeEnable = 0;
  uint32_t Fn_Stime1 = 0;
  uint32_t Fn_Etime1 = 0;
  uint8_t Fn_StimeEnable2 = 0;
  uint32_t Fn_Stime2 = 0;
  uint32_t Fn_Etime2 = 0;
  uint32_t Fn_Lang = 0;
  std::array<uint8_t, kVersionBytes> Fn_Version;
  std::array<uint8_t, kLicenseBytes> Fn_License;
  std::array<uint8_t, kTrialBytes> Fn_Trial;
  std::array<uint8_t, kUsrBytes> Fn_Usr;
  uint32_t F_FullScreen = 0;
  uint32_t F_DelayTime = 0;
  uint8_t F_ZVXPromote = 0;
  IndexedBlockList F_CheckList;
  IndexedBlockList F_DaysList;
  IndexedBlockList F_PIDList;
  IndexedBlockList F_ShowWList;
  IndexedBlockList F_PIDWList;
  IndexedBlockList F_ClickWList;
  IndexedBlockList F_DeleteWList;
  IndexedBlockList F_tipCloseWList;
  uint8_t Fn_pmTipPopWindow = 0;

 private:
  // The eight lists in file order.
  std::array<IndexedBlockList*, 8> Lists();
  std::array<const IndexedBlockList*, 8> Lists() const;
};

}  // namespace zvxpp
