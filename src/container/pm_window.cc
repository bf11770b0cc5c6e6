#include "container/pm_window.h"

#include <algorithm>


namespace zvxpp {
namespace {

constexpr int kCountBytes = 2;
constexpr int kFlagBytes = 4;
// The window's block lists: 2-byte count, 4-byte flags; texts and hints have
// 2-byte lengths, the other entries 1-byte ones.
constexpr ListShape kEntryList{kCountBytes, kFlagBytes, 1};
constexpr ListShape kTextList{kCountBytes, kFlagBytes, 2};
constexpr int kItemCountBytes = 1;
constexpr uint8_t kPresent = 1;

// Items of custom texts and timers as the window reads them; custom texts
// have no underline list.
template <class Item>
std::unique_ptr<Item> NewItem();
template <>
std::unique_ptr<TPPCText> NewItem<TPPCText>() {
  return std::make_unique<TPPCText>(false);
}
template <>
std::unique_ptr<TPPCTimer> NewItem<TPPCTimer>() {
  return std::make_unique<TPPCTimer>();
}

template <class Items>
Items* GetGroup(FlagGroupList<Items>& groups, uint32_t nFlag, bool isCreate) {
  if (auto* group = groups.Find(nFlag)) return &group->value;
  if (!isCreate) return nullptr;
  return &groups.Append(std::make_unique<FlagGroup<Items>>(nFlag)).value;
}

std::unique_ptr<TPPCText> CopyItem(const TPPCText& source) {
  auto copy = std::make_unique<TPPCText>(source.HasUnderline());
  copy->Assign(source);
  return copy;
}

std::unique_ptr<TPPCTimer> CopyItem(const TPPCTimer& source) {
  auto copy = std::make_unique<TPPCTimer>();
  copy->Assign(source);
  copy->F_Font.Assign(source.F_Font);
  copy->F_nFlag = source.F_nFlag;
  return copy;
}

// Appends a copy of every item of `source` to `target`. Goes by position
// over the size at entry, so both may be the same list.
template <class Item>
void AppendCopies(const std::vector<std::unique_ptr<Item>>& source, std::vector<std::unique_ptr<Item>>& target) {
  const size_t count = source.size();
  for (size_t i = 0; i < count; ++i) target.push_back(CopyItem(*source[i]));
}

// Appends copies of the items of every key of `source` to the list under
// the same key in `target` (created when missing).
template <class Items>
void AppendGroupCopies(const FlagGroupList<Items>& source, FlagGroupList<Items>& target) {
  const size_t keys = source.size();
  for (size_t k = 0; k < keys; ++k) AppendCopies(source[k].value, *GetGroup(target, source[k].flag, true));
}

}  // namespace

TPPCWindow::TPPCWindow() : F_BtnText(false), FBuyText(true), FClsText(true), F_TitleText(false), F_ExtraData(false) {}

TPPCWindow::~TPPCWindow() = default;

// ---- reading and writing ---------------------------------------------------------

template <class Item>
void TPPCWindow::ReadGroups(ReadStream& stream, FlagGroupList<std::vector<std::unique_ptr<Item>>>& groups) {
  const uint32_t keys = ReadNumber(stream, kCountBytes);
  // A key takes at least five bytes and an item more: what lies past the end
  // of the data carries nothing and is not materialised.
  for (uint32_t k = 0; k < keys && !stream.AtEnd(); ++k) {
    const uint32_t flag = ReadNumber(stream, kFlagBytes);
    const uint32_t count = ReadNumber(stream, kItemCountBytes);
    auto group = std::make_unique<FlagGroup<std::vector<std::unique_ptr<Item>>>>(flag);
    for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) {
      auto item = NewItem<Item>();
      item->Parse(stream);
      group->value.push_back(std::move(item));
    }
    if (!group->value.empty()) groups.Append(std::move(group));  // a key without items is not kept
  }
}

template <class Item>
void TPPCWindow::WriteGroups(WriteStream& stream, const FlagGroupList<std::vector<std::unique_ptr<Item>>>& groups) {
  const size_t keys = std::min<size_t>(groups.size(), MaxForWidth(kCountBytes));
  stream.WriteNumber(static_cast<uint32_t>(keys), kCountBytes);
  for (size_t k = 0; k < keys; ++k) {
    const auto& items = groups[k].value;
    const size_t count = std::min<size_t>(items.size(), MaxForWidth(kItemCountBytes));
    stream.WriteNumber(groups[k].flag, kFlagBytes);
    stream.WriteNumber(static_cast<uint32_t>(count), kItemCountBytes);
    for (size_t i = 0; i < count; ++i) items[i]->SaveToStream(stream);
  }
}

void TPPCWindow::Parse(ReadStream& stream) {
  ReadDataStrList(stream, F_BgImgList, kEntryList);
  F_IsBtn = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (F_IsBtn == kPresent) {
    ReadDataStrList(stream, F_BtnImgList, kEntryList);
    F_BtnText.Parse(stream);
    ReadDataStrList(stream, F_DownNums, kEntryList);
  }
  F_IsBuy = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (F_IsBuy == kPresent) FBuyText.Parse(stream);
  F_IsCls = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (F_IsCls == kPresent) {
    ReadDataStrList(stream, F_ClsImgList, kEntryList);
    ReadDataStrList(stream, F_ClsPosList, kEntryList);
    ReadDataStrList(stream, F_ClsHintList, kTextList);
  }
  F_IsClsChar = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (F_IsClsChar == kPresent) FClsText.Parse(stream);
  F_IsTitle = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (F_IsTitle == kPresent) F_TitleText.Parse(stream);
  ReadGroups(stream, F_CustomTextList);
  F_Icons.Parse(stream);
  F_ExtraData.Parse(stream);
  if (stream.Revision() == FormatRevision::kCurrent) ReadGroups(stream, F_Timers);
  F_IsTurntable = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (F_IsTurntable == kPresent) {
    ReadDataStrList(stream, F_IsTurnOrsequeList, kEntryList);
    ReadDataStrList(stream, F_TurntableList, kEntryList);
    ReadDataStrList(stream, F_TurntablePosList, kEntryList);
    ReadDataStrList(stream, F_BgAnimationList, kEntryList);
  }
}

void TPPCWindow::SaveToStream(WriteStream& stream) const {
  WriteDataStrList(stream, F_BgImgList, kEntryList);
  stream.WriteNumber(F_IsBtn, 1);
  if (F_IsBtn == kPresent) {
    WriteDataStrList(stream, F_BtnImgList, kEntryList);
    F_BtnText.SaveToStream(stream);
    WriteDataStrList(stream, F_DownNums, kEntryList);
  }
  stream.WriteNumber(F_IsBuy, 1);
  if (F_IsBuy == kPresent) FBuyText.SaveToStream(stream);
  stream.WriteNumber(F_IsCls, 1);
  if (F_IsCls == kPresent) {
    WriteDataStrList(stream, F_ClsImgList, kEntryList);
    WriteDataStrList(stream, F_ClsPosList, kEntryList);
    WriteDataStrList(stream, F_ClsHintList, kTextList);
  }
  stream.WriteNumber(F_IsClsChar, 1);
  if (F_IsClsChar == kPresent) FClsText.SaveToStream(stream);
  stream.WriteNumber(F_IsTitle, 1);
  if (F_IsTitle == kPresent) F_TitleText.SaveToStream(stream);
  WriteGroups(stream, F_CustomTextList);
  F_Icons.SaveToStream(stream);
  F_ExtraData.SaveToStream(stream);
  WriteGroups(stream, F_Timers);
  stream.WriteNumber(F_IsTurntable, 1);
  if (F_IsTurntable == kPresent) {
    WriteDataStrList(stream, F_IsTurnOrsequeList, kEntryList);
    WriteDataStrList(stream, F_TurntableList, kEntryList);
    WriteDataStrList(stream, F_TurntablePosList, kEntryList);
    WriteDataStrList(stream, F_BgAnimationList, kEntryList);
  }
}

// ---- item lists ---------------------------------------------------------------

TPPCWindow::TTextItems* TPPCWindow::GetCustomTextData(uint32_t nFlag, bool isCreate) {
  return GetGroup(F_CustomTextList, nFlag, isCreate);
}

TPPCWindow::TTimerItems* TPPCWindow::GetTimerData(uint32_t nFlag, bool isCreate) {
  return GetGroup(F_Timers, nFlag, isCreate);
}

// ---- name lists ---------------------------------------------------------------

void TPPCWindow::GetBgNameList(NameList& dList) const { AppendFlagNames(dList, F_BgImgList); }

void TPPCWindow::GetBtnNameList(NameList& dList) const {
  AppendFlagNames(dList, F_BtnImgList);
  F_BtnText.GetNameList(dList);
}

void TPPCWindow::GetBuyTextNameList(NameList& dList) const { FBuyText.GetNameList(dList); }

void TPPCWindow::GetClsNameList(NameList& dList) const {
  AppendFlagNames(dList, F_ClsImgList);
  AppendFlagNames(dList, F_ClsPosList);
  AppendFlagNames(dList, F_ClsHintList);
}

void TPPCWindow::GetClsTextNameList(NameList& dList) const { FClsText.GetNameList(dList); }

void TPPCWindow::GetTitleNameList(NameList& dList) const { F_TitleText.GetNameList(dList); }

void TPPCWindow::GetCustomTextNameList(NameList& dList) const { AppendFlagNames(dList, F_CustomTextList); }

void TPPCWindow::GetTimerNameList(NameList& dList) const { AppendFlagNames(dList, F_Timers); }

void TPPCWindow::GetTurntabNameList(NameList& dList) const {
  AppendFlagNames(dList, F_IsTurnOrsequeList);
  AppendFlagNames(dList, F_TurntableList);
  AppendFlagNames(dList, F_TurntablePosList);
  AppendFlagNames(dList, F_BgAnimationList);
}

void TPPCWindow::GetBgAnimationList(NameList& dList) const { AppendFlagNames(dList, F_BgAnimationList); }

// ---- copying --------------------------------------------------------------------

void TPPCWindow::Assign(const TPPCWindow& Source) {
  // Copies go by position over the sizes at entry, so a window can be
  // assigned from itself.
  for (auto list : {&TPPCWindow::F_BgImgList, &TPPCWindow::F_BtnImgList, &TPPCWindow::F_DownNums,
                    &TPPCWindow::F_ClsImgList, &TPPCWindow::F_ClsPosList, &TPPCWindow::F_ClsHintList,
                    &TPPCWindow::F_IsTurnOrsequeList, &TPPCWindow::F_TurntableList, &TPPCWindow::F_TurntablePosList,
                    &TPPCWindow::F_BgAnimationList}) {
    CopyDataStrList(Source.*list, this->*list);
  }
  for (auto text : {&TPPCWindow::F_BtnText, &TPPCWindow::FBuyText, &TPPCWindow::FClsText, &TPPCWindow::F_TitleText,
                    &TPPCWindow::F_ExtraData}) {
    (this->*text).Assign(Source.*text);
  }
  F_Icons.Assign(Source.F_Icons);

  AppendGroupCopies(Source.F_CustomTextList, F_CustomTextList);
  AppendGroupCopies(Source.F_Timers, F_Timers);

  F_IsBtn = Source.F_IsBtn;
  F_IsBuy = Source.F_IsBuy;
  F_IsCls = Source.F_IsCls;
  F_IsClsChar = Source.F_IsClsChar;
  F_IsTitle = Source.F_IsTitle;
  F_IsTurntable = Source.F_IsTurntable;
}

void TPPCWindow::AssignBtnImg(uint32_t sFlag, uint32_t dFlag) {
  AssignFlagEntry(F_BtnImgList, sFlag, dFlag, kBtnImgLen);
}

void TPPCWindow::AssignDownNum(uint32_t sFlag, uint32_t dFlag) {
  AssignFlagEntry(F_DownNums, sFlag, dFlag, kDownNumLen);
}

void TPPCWindow::AssignClsBtn(uint32_t sFlag, uint32_t dFlag) {
  AssignFlagEntry(F_ClsImgList, sFlag, dFlag, kClsImgLen);
  AssignFlagEntry(F_ClsPosList, sFlag, dFlag, kClsPosLen);
}

void TPPCWindow::AssignAnimationData(uint32_t sFlag, uint32_t dFlag) {
  AssignFlagEntry(F_BgAnimationList, sFlag, dFlag, kBgAnimationLen);
  AssignFlagEntry(F_TurntableList, sFlag, dFlag, kTurntableLen);
  AssignFlagEntry(F_IsTurnOrsequeList, sFlag, dFlag, kIsTurnOrsequeLen);
  AssignFlagEntry(F_TurntablePosList, sFlag, dFlag, kTurntablePosLen);
}

void TPPCWindow::AssignCustomText(uint32_t sFlag, uint32_t dFlag) {
  const TTextItems* source = GetCustomTextData(sFlag, false);
  if (source == nullptr) return;
  AppendCopies(*source, *GetCustomTextData(dFlag, true));
}

void TPPCWindow::AssignTimerData(uint32_t sFlag, uint32_t dFlag) {
  const TTimerItems* source = GetTimerData(sFlag, false);
  if (source == nullptr) return;
  TTimerItems* target = GetTimerData(dFlag, true);
  const size_t count = source->size();
  for (size_t i = 0; i < count; ++i) {
    const TPPCTimer& from = *(*source)[i];
    auto timer = std::make_unique<TPPCTimer>();
    timer->Assign(from);
    timer->F_nFlag = static_cast<int32_t>(dFlag);
    for (auto list : {&TPPCText::F_FontSizeList, &TPPCText::F_FontNameList, &TPPCText::F_FontColorList,
                      &TPPCText::F_FontBoldList}) {
      if (const TPPCDataBase* entry = GetDataBase(from.F_Font.*list, sFlag)) {
        auto copy = std::make_unique<TPPCDataBase>(*entry);
        copy->flag = dFlag;
        (timer->F_Font.*list).Append(std::move(copy));
      }
    }
    target->push_back(std::move(timer));
  }
}

}  // namespace zvxpp
