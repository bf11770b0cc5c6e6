#include "container/text_block.h"

#include <memory>

namespace zvxpp {
namespace {

// Every list of a text block: 2-byte count, 3-byte flags; the texts have
// 2-byte lengths, the other entries 1-byte ones.
constexpr ListShape kEntryList{2, 3, 1};
constexpr ListShape kTextList{2, 3, 2};

struct ListLayout {
  KeyedBlockList TPPCText::*list;
  ListShape shape;
  uint32_t default_len;
};

// The six lists every block has, in file order; the underline list
// (kEntryList) follows them in blocks that have one.
constexpr ListLayout kLists[] = {
    {&TPPCText::F_PosList, kEntryList, TPPCText::kPosLen},
    {&TPPCText::F_TextList, kTextList, TPPCText::kTextLen},
    {&TPPCText::F_FontSizeList, kEntryList, TPPCText::kFontSizeLen},
    {&TPPCText::F_FontNameList, kEntryList, TPPCText::kFontNameLen},
    {&TPPCText::F_FontColorList, kEntryList, TPPCText::kFontColorLen},
    {&TPPCText::F_FontBoldList, kEntryList, TPPCText::kFontBoldLen},
};

constexpr uint32_t kUnsetFontSize = 255;
constexpr uint8_t kDefaultFontSize = 11;
constexpr uint32_t kUnsetColor = 0xFFFFFFFFu;
constexpr char16_t kDefaultFontName[] = u"Tahoma";

}  // namespace

TPPCText::TPPCText(bool underline) {
  if (underline) F_UnderlineList.emplace();
}

void TPPCText::Parse(ReadStream& stream) {
  for (const ListLayout& layout : kLists) {
    ReadDataStrList(stream, this->*layout.list, layout.shape);
  }
  if (F_UnderlineList) ReadDataStrList(stream, *F_UnderlineList, kEntryList);
}

void TPPCText::SaveToStream(WriteStream& stream) const {
  for (const ListLayout& layout : kLists) {
    WriteDataStrList(stream, this->*layout.list, layout.shape);
  }
  if (F_UnderlineList) WriteDataStrList(stream, *F_UnderlineList, kEntryList);
}

void TPPCText::Assign(const TPPCText& Source) {
  for (const ListLayout& layout : kLists) CopyDataStrList(Source.*layout.list, this->*layout.list);
  if (F_UnderlineList && Source.F_UnderlineList) CopyDataStrList(*Source.F_UnderlineList, *F_UnderlineList);
}

void AssignFlagEntry(KeyedBlockList& list, uint32_t sFlag, uint32_t dFlag, uint32_t nLen) {
  const TPPCDataBase* source = TPPCBase::GetDataBase(list, sFlag);
  if (source == nullptr || sFlag == dFlag) return;
  TPPCBase::GetFlagData(list, dFlag, true, nLen)->data = source->data;
}

void TPPCText::AssignTo(uint32_t sFlag, uint32_t dFlag) {
  for (const ListLayout& layout : kLists) AssignFlagEntry(this->*layout.list, sFlag, dFlag, layout.default_len);
  if (F_UnderlineList) AssignFlagEntry(*F_UnderlineList, sFlag, dFlag, kUnderlineLen);
}

TPPCDataBase* TPPCText::GetUnderlineData(uint32_t nFlag, bool isCreate) {
  return F_UnderlineList ? GetFlagData(*F_UnderlineList, nFlag, isCreate, kUnderlineLen) : nullptr;
}

void TPPCText::DelUnderlineData(uint32_t nFlag) {
  if (F_UnderlineList) DelFlagData(*F_UnderlineList, nFlag);
}

void TPPCText::DelAllData(uint32_t nFlag) {
  for (const ListLayout& layout : kLists) DelFlagData(this->*layout.list, nFlag);
  DelUnderlineData(nFlag);
}

void TPPCText::GetNameList(NameList& dList) const {
  for (const ListLayout& layout : kLists) GetNameList(dList, this->*layout.list);
  if (F_UnderlineList) GetNameList(dList, *F_UnderlineList);
}

TPPCDataBase* TPPCText::GetDataBaseFromIndex(KeyedBlockList& sList, int64_t nIndex, bool isCreate, uint32_t nLen) {
  if (nIndex >= 0 && static_cast<uint64_t>(nIndex) < sList.size()) return &sList[static_cast<size_t>(nIndex)];
  if (!isCreate) return nullptr;
  return &sList.Append(std::make_unique<TPPCDataBase>(nLen, static_cast<uint32_t>(sList.size())));
}

bool TPPCText::DelDataBaseFromIndex(KeyedBlockList& sList, int64_t nIndex) {
  if (nIndex < 0 || static_cast<uint64_t>(nIndex) >= sList.size()) return false;
  sList.RemoveAt(static_cast<size_t>(nIndex));
  return true;
}

template <class Pick>
bool TPPCText::FillTextInfo(TPPCTextInfo& info, Pick pick) const {
  bool found = false;
  if (const TPPCDataBase* pos = pick(F_PosList)) {
    found = true;
    info.nLeft = pos->GetWord(0);
    info.nTop = pos->GetWord(2);
    const int32_t magnitude = pos->GetWord(4);
    switch (pos->GetByte(6)) {
      case 0: info.nExt = magnitude; break;
      case 1: info.nExt = -magnitude; break;
      default: info.nExt = 0; break;
    }
  }
  if (const TPPCDataBase* text = pick(F_TextList)) {
    found = true;
    info.szText = text->GetUnicodeString();
  }
  if (const TPPCDataBase* size = pick(F_FontSizeList)) {
    found = true;
    info.nFontSize = size->GetByte(0);
  }
  if (const TPPCDataBase* color = pick(F_FontColorList)) {
    found = true;
    info.nNormalColor = color->GetDWORD(0);
    info.nHoverColor = color->GetDWORD(4);
    info.nDownColor = color->GetDWORD(8);
  }
  if (const TPPCDataBase* name = pick(F_FontNameList)) {
    found = true;
    info.szFontName = name->GetUnicodeString();
  }
  if (const TPPCDataBase* bold = pick(F_FontBoldList)) {
    found = true;
    info.bBold = bold->GetByte(0) == 1;
  }
  if (F_UnderlineList) {
    if (const TPPCDataBase* underline = pick(*F_UnderlineList)) {
      found = true;
      info.nUnderline = underline->GetByte(0);
    }
  } else {
    info.nUnderline = 0;
  }

  if (info.nFontSize == kUnsetFontSize) info.nFontSize = kDefaultFontSize;
  for (uint32_t* color : {&info.nNormalColor, &info.nHoverColor, &info.nDownColor}) {
    if (*color == kUnsetColor) *color = 0;
  }
  if (info.szFontName.empty()) info.szFontName = kDefaultFontName;
  return found;
}

bool TPPCText::GetTextInfo(TPPCTextInfo& pTextInfo, uint32_t flag1, uint32_t flag2, uint32_t flag3,
                           uint32_t flag4) const {
  return FillTextInfo(pTextInfo, [&](const KeyedBlockList& list) -> const TPPCDataBase* {
    return GetDataBase(list, flag1, flag2, flag3, flag4);
  });
}

bool TPPCText::GetTextInfoFromIndex(TPPCTextInfo& pTextInfo, int64_t nIndex) const {
  return FillTextInfo(pTextInfo, [&](const KeyedBlockList& list) -> const TPPCDataBase* {
    if (nIndex < 0 || static_cast<uint64_t>(nIndex) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(nIndex)];
  });
}

}  // namespace zvxpp
