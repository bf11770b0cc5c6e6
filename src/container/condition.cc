#include "container/condition.h"

#include <algorithm>

#include "base/coding.h"
#include "base/numbers.h"
#include "base/utf.h"

namespace zvxpp {

TPPCNeed::TPPCNeed() {
  Fn_Version.fill(0xFF);
  Fn_License.fill(0xFF);
  Fn_Trial.fill(0xFF);
  Fn_Usr.fill(0xFF);
}

std::array<IndexedBlockList*, 8> TPPCNeed::Lists() {
  return {&F_CheckList, &F_DaysList,   &F_PIDList,     &F_ShowWList,
          &F_PIDWList,  &F_ClickWList, &F_DeleteWList, &F_tipCloseWList};
}

std::array<const IndexedBlockList*, 8> TPPCNeed::Lists() const {
  return {&F_CheckList, &F_DaysList,   &F_PIDList,     &F_ShowWList,
          &F_PIDWList,  &F_ClickWList, &F_DeleteWList, &F_tipCloseWList};
}

void TPPCNeed::Parse(ReadStream& stream) {
  Fn_StimeEnable = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (Fn_StimeEnable == 1) {
    Fn_Stime1 = ReadNumber(stream, 4);
    Fn_Etime1 = ReadNumber(stream, 4);
  }
  Fn_StimeEnable2 = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (Fn_StimeEnable2 == 1) {
    Fn_Stime2 = ReadNumber(stream, 4);
    Fn_Etime2 = ReadNumber(stream, 4);
  }
  Fn_Lang = ReadNumber(stream, 4);
  // Bytes the data cannot supply keep their 255 (an area that ends early).
  ReadData(stream, Fn_Version.data(), Fn_Version.size());
  ReadData(stream, Fn_License.data(), Fn_License.size());
  ReadData(stream, Fn_Trial.data(), Fn_Trial.size());
  ReadData(stream, Fn_Usr.data(), Fn_Usr.size());
  F_FullScreen = ReadNumber(stream, 4);
  F_DelayTime = ReadNumber(stream, 4);
  F_ZVXPromote = static_cast<uint8_t>(ReadNumber(stream, 1));
  for (IndexedBlockList* list : Lists()) ReadDataList(stream, *list, kMarkList);
  Fn_pmTipPopWindow = static_cast<uint8_t>(ReadNumber(stream, 1));
}

void TPPCNeed::SaveToStream(WriteStream& stream) const {
  stream.WriteNumber(Fn_StimeEnable, 1);
  if (Fn_StimeEnable == 1) {
    stream.WriteNumber(Fn_Stime1, 4);
    stream.WriteNumber(Fn_Etime1, 4);
  }
  stream.WriteNumber(Fn_StimeEnable2, 1);
  if (Fn_StimeEnable2 == 1) {
    stream.WriteNumber(Fn_Stime2, 4);
    stream.WriteNumber(Fn_Etime2, 4);
  }
  stream.WriteNumber(Fn_Lang, 4);
  stream.Write(Fn_Version);
  stream.Write(Fn_License);
  stream.Write(Fn_Trial);
  stream.Write(Fn_Usr);
  stream.WriteNumber(F_FullScreen, 4);
  stream.WriteNumber(F_DelayTime, 4);
  stream.WriteNumber(F_ZVXPromote, 1);
  for (const IndexedBlockList* list : Lists()) {
    WriteDataList(stream, *list, kMarkList);
  }
  stream.WriteNumber(Fn_pmTipPopWindow, 1);
}

bool TPPCNeed::InBytes(int64_t b, std::span<const uint8_t> pBytes) {
  if (pBytes.empty() || pBytes[0] == 0xFF) return true;
  const auto code = static_cast<uint8_t>(b & 0xFF);
  for (uint8_t byte : pBytes) {
    if (byte == 0xFF) return false;
    if (byte == code) return true;
  }
  return false;
}

bool TPPCNeed::InLicense(int64_t b) const {
  if (Fn_License[0] == 0xFF) {
    const auto code = static_cast<uint8_t>(b & 0xFF);
    return std::find(kDefaultLicenses.begin(), kDefaultLicenses.end(), code) != kDefaultLicenses.end();
  }
  return InBytes(b, Fn_License);
}

void TPPCNeed::GetTrial(uint32_t& nDay, uint32_t& nType) const {
  nDay = LoadLittleEndian(Fn_Trial.data(), 3);
  nType = Fn_Trial[3];
}

void TPPCNeed::SetTrial(uint32_t nDay, uint32_t nType) {
  StoreLittleEndian(Fn_Trial.data(), nDay, 3);
  Fn_Trial[3] = static_cast<uint8_t>(nType & 0xFF);
}

namespace {

// The code area `lType` selects, or an empty span.
template <class Byte, class Need>
std::span<Byte> AreaOf(Need& need, int lType) {
  switch (lType) {
    case TPPCNeed::kVersionText:
      return need.Fn_Version;
    case TPPCNeed::kLicenseText:
      return need.Fn_License;
    case TPPCNeed::kUsrText:
      return need.Fn_Usr;
    default:
      return {};
  }
}

}  // namespace

std::u16string TPPCNeed::GetText(int lType) const {
  std::u16string text;
  for (uint8_t code : AreaOf<const uint8_t>(*this, lType)) {
    if (code == 0xFF) break;
    if (!text.empty()) text += u';';
    text += AsciiToUtf16(std::to_string(code));
  }
  return text;
}

void TPPCNeed::SetText(int lType, std::u16string_view text) {
  std::span<uint8_t> area = AreaOf<uint8_t>(*this, lType);
  std::fill(area.begin(), area.end(), uint8_t{0xFF});
  size_t stored = 0;
  size_t start = 0;
  while (stored < area.size() && start <= text.size()) {
    size_t end = std::min(text.find(u';', start), text.size());
    auto value = ParseInteger32(text.substr(start, end - start));
    if (value && *value >= 0 && *value <= 254) area[stored++] = static_cast<uint8_t>(*value);
    start = end + 1;
  }
}

void TPPCNeed::Assign(const TPPCNeed& Source) {
  Fn_StimeEnable = Source.Fn_StimeEnable;
  Fn_Stime1 = Source.Fn_Stime1;
  Fn_Etime1 = Source.Fn_Etime1;
  Fn_StimeEnable2 = Source.Fn_StimeEnable2;
  Fn_Stime2 = Source.Fn_Stime2;
  Fn_Etime2 = Source.Fn_Etime2;
  Fn_Lang = Source.Fn_Lang;
  Fn_Version = Source.Fn_Version;
  Fn_License = Source.Fn_License;
  Fn_Trial = Source.Fn_Trial;
  Fn_Usr = Source.Fn_Usr;
  F_FullScreen = Source.F_FullScreen;
  F_DelayTime = Source.F_DelayTime;
  F_ZVXPromote = Source.F_ZVXPromote;
  Fn_pmTipPopWindow = Source.Fn_pmTipPopWindow;
  auto destination = Lists();
  auto source = Source.Lists();
  for (size_t i = 0; i < destination.size(); ++i) CopyDataList(*source[i], *destination[i]);
}

}  // namespace zvxpp
