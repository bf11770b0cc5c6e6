/*
 * Reads, writes, copies and queries a condition record: two optional day windows, fixed-size areas
 * of one-byte codes for versions, licences, trial and users, several numbers and eight block
 * lists. Parse and SaveToStream walk the same field order. Both they and Assign visit the lists
 * through Lists, so the two Lists overloads must keep one order. A code area ends at its first
 * 255, and an area whose first byte is 255 means no restriction.
 */
#include "container/condition.h"

#include <algorithm>

#include "base/coding.h"
#include "base/numbers.h"
#include "base/utf.h"

namespace zvxpp {

Condition::Condition() {
  // Every area starts as all 255, which means empty and no restriction, until it is parsed or set.
  versions_.fill(0xFF);
  licences_.fill(0xFF);
  trial_.fill(0xFF);
  users_.fill(0xFF);
}

std::array<IndexedBlockList*, 8> Condition::Lists() {
  return {&check_list_, &days_list_,   &process_id_list_,     &show_marks_,
          &process_id_marks_,  &click_marks_, &delete_marks_, &tip_close_marks_};
}

std::array<const IndexedBlockList*, 8> Condition::Lists() const {
  return {&check_list_, &days_list_,   &process_id_list_,     &show_marks_,
          &process_id_marks_,  &click_marks_, &delete_marks_, &tip_close_marks_};
}

void Condition::Parse(ReadStream& stream) {
  window1_enabled_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  // The two day values follow only when the enable byte is exactly 1; SaveToStream writes them
  // under the same test.
  if (window1_enabled_ == 1) {
    window1_first_day_ = ReadNumber(stream, 4);
    window1_last_day_ = ReadNumber(stream, 4);
  }
  window2_enabled_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (window2_enabled_ == 1) {
    window2_first_day_ = ReadNumber(stream, 4);
    window2_last_day_ = ReadNumber(stream, 4);
  }
  languages_ = ReadNumber(stream, 4);
  // Bytes the data cannot supply keep their 255 (an area that ends early).
  ReadData(stream, versions_.data(), versions_.size());
  ReadData(stream, licences_.data(), licences_.size());
  ReadData(stream, trial_.data(), trial_.size());
  ReadData(stream, users_.data(), users_.size());
  full_screen_ = ReadNumber(stream, 4);
  delay_time_ = ReadNumber(stream, 4);
  zvx_promote_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  for (IndexedBlockList* list : Lists()) ReadDataList(stream, *list, kMarkList);
  tip_pop_window_ = static_cast<uint8_t>(ReadNumber(stream, 1));
}

void Condition::SaveToStream(WriteStream& stream) const {
  stream.WriteNumber(window1_enabled_, 1);
  if (window1_enabled_ == 1) {
    stream.WriteNumber(window1_first_day_, 4);
    stream.WriteNumber(window1_last_day_, 4);
  }
  stream.WriteNumber(window2_enabled_, 1);
  if (window2_enabled_ == 1) {
    stream.WriteNumber(window2_first_day_, 4);
    stream.WriteNumber(window2_last_day_, 4);
  }
  stream.WriteNumber(languages_, 4);
  stream.Write(versions_);
  stream.Write(licences_);
  stream.Write(trial_);
  stream.Write(users_);
  stream.WriteNumber(full_screen_, 4);
  stream.WriteNumber(delay_time_, 4);
  stream.WriteNumber(zvx_promote_, 1);
  for (const IndexedBlockList* list : Lists()) {
    WriteDataList(stream, *list, kMarkList);
  }
  stream.WriteNumber(tip_pop_window_, 1);
}

bool Condition::InBytes(int64_t b, std::span<const uint8_t> bytes) {
  // An empty area, or one starting with 255, accepts every code. Otherwise only the codes before
  // the first 255 count, compared on the low byte of b. Example: with area {3,7,255}, b 7 gives
  // true and b 9 gives false.
  if (bytes.empty() || bytes[0] == 0xFF) return true;
  const auto code = static_cast<uint8_t>(b & 0xFF);
  for (uint8_t byte : bytes) {
    if (byte == 0xFF) return false;
    if (byte == code) return true;
  }
  return false;
}

bool Condition::InLicense(int64_t b) const {
  // When no licence codes are stored, the codes in kDefaultLicenses decide instead of accepting
  // everything.
  if (licences_[0] == 0xFF) {
    const auto code = static_cast<uint8_t>(b & 0xFF);
    return std::find(kDefaultLicenses.begin(), kDefaultLicenses.end(), code) != kDefaultLicenses.end();
  }
  return InBytes(b, licences_);
}

void Condition::GetTrial(uint32_t& day, uint32_t& type) const {
  // The trial area packs the day as a 3-byte little-endian number followed by a type byte.
  day = LoadLittleEndian(trial_.data(), 3);
  type = trial_[3];
}

void Condition::SetTrial(uint32_t day, uint32_t type) {
  StoreLittleEndian(trial_.data(), day, 3);
  trial_[3] = static_cast<uint8_t>(type & 0xFF);
}

namespace {

// The code area `lType` selects, or an empty span.
template <class Byte, class Need>
std::span<Byte> AreaOf(Need& need, int type) {
  switch (type) {
    case Condition::kVersionText:
      return need.versions_;
    case Condition::kLicenseText:
      return need.licences_;
    case Condition::kUsrText:
      return need.users_;
    default:
      return {};
  }
}

}  // namespace

std::u16string Condition::GetText(int type) const {
  std::u16string text;
  // Example: area {3,7,255,...} gives "3;7", and an unknown type gives an empty string.
  for (uint8_t code : AreaOf<const uint8_t>(*this, type)) {
    if (code == 0xFF) break;
    if (!text.empty()) text += u';';
    text += AsciiToUtf16(std::to_string(code));
  }
  return text;
}

void Condition::SetText(int type, std::u16string_view text) {
  std::span<uint8_t> area = AreaOf<uint8_t>(*this, type);
  std::fill(area.begin(), area.end(), uint8_t{0xFF});
  size_t stored = 0;
  size_t start = 0;
  // Splits on ';' and keeps only values from 0 to 254, since 255 would end the area. Other pieces
  // are skipped, and values past the area's size are dropped. Example: "3;x;300;7" stores 3 and 7.
  while (stored < area.size() && start <= text.size()) {
    size_t end = std::min(text.find(u';', start), text.size());
    auto value = ParseInteger32(text.substr(start, end - start));
    if (value && *value >= 0 && *value <= 254) area[stored++] = static_cast<uint8_t>(*value);
    start = end + 1;
  }
}

void Condition::Assign(const Condition& source) {
  window1_enabled_ = source.window1_enabled_;
  window1_first_day_ = source.window1_first_day_;
  window1_last_day_ = source.window1_last_day_;
  window2_enabled_ = source.window2_enabled_;
  window2_first_day_ = source.window2_first_day_;
  window2_last_day_ = source.window2_last_day_;
  languages_ = source.languages_;
  versions_ = source.versions_;
  licences_ = source.licences_;
  trial_ = source.trial_;
  users_ = source.users_;
  full_screen_ = source.full_screen_;
  delay_time_ = source.delay_time_;
  zvx_promote_ = source.zvx_promote_;
  tip_pop_window_ = source.tip_pop_window_;
  auto destination = Lists();
  auto source_lists = source.Lists();
  // Lists pairs the destination and source lists in the same order, so each list is copied into
  // its counterpart.
  for (size_t i = 0; i < destination.size(); ++i) CopyDataList(*source_lists[i], *destination[i]);
}

}  // namespace zvxpp
