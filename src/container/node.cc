#include "container/node.h"

#include <array>

namespace zvxpp {

TextList NodeLangList() {
  TextList list = {u"All"};
  list.insert(list.end(), kLanguageCodes.begin(), kLanguageCodes.end());
  return list;
}

// Labels say what the selection rules know of a code: the default audience
// (1, 5, 6), the trial codes of the two engines (2, 7, 8, 10, 12, 14, 16) and
// the URL type words (free, trial, lifetime, proexp, gaexp).
TextList NodeLicenseList() {
  static constexpr std::array<std::u16string_view, 18> kLabels = {
      u"0",          u"1 Free",  u"2 Trial",  u"3",        u"4 Lifetime", u"5 Pro expired",
      u"6 Expired",  u"7 Trial", u"8 Trial",  u"9",        u"10 Trial",   u"11",
      u"12 Trial",   u"13",      u"14 Trial", u"15",       u"16 Trial",   u"17"};
  TextList list = {u"All"};
  list.insert(list.end(), kLabels.begin(), kLabels.end());
  return list;
}

TextList NodeUsrList() { return {u"All", u"0", u"1", u"2", u"3"}; }

void PmNode::Parse(ReadStream& stream) {
  ParseKey(stream);
  ParseNeeds(stream);
  ParseWindow(stream);
  url_.Parse(stream);
  stat_.Parse(stream);
  ParseNumsAndNote(stream);
}

void PmNode::SaveToStream(WriteStream& stream) const {
  SaveKey(stream);
  SaveNeeds(stream);
  window_.SaveToStream(stream);
  url_.SaveToStream(stream);
  stat_.SaveToStream(stream);
  SaveNumsAndNote(stream);
}

void PmNode::Assign(const PmNode& source) {
  AssignNeedsUrlStat(source);
  window_.Assign(source.window_);
  if (position_ != 0) CopyDataList(source.numbers_, numbers_);
}

}  // namespace zvxpp
