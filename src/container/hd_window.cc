#include "container/hd_window.h"

#include <algorithm>
#include <memory>

namespace zvxpp {
namespace {

constexpr int kCountBytes = 2;
constexpr int kFlagBytes = 4;
// The window's block lists: 2-byte count, 4-byte flags; texts and hints have
// 2-byte lengths, the other entries 1-byte ones.
constexpr ListShape kEntryList{kCountBytes, kFlagBytes, 1};
constexpr ListShape kTextList{kCountBytes, kFlagBytes, 2};
constexpr int kFontCountBytes = 1;

using TFontBlock = FlagGroup<TPPCText>;

// The font lists' entries that make up one font, with their default lengths.
struct FontEntryList {
  KeyedBlockList TPPCText::*list;
  uint32_t default_len;
};
constexpr FontEntryList kFontEntryLists[] = {
    {&TPPCText::F_FontSizeList, TPPCText::kFontSizeLen},
    {&TPPCText::F_FontNameList, TPPCText::kFontNameLen},
    {&TPPCText::F_FontColorList, TPPCText::kFontColorLen},
    {&TPPCText::F_FontBoldList, TPPCText::kFontBoldLen},
};

}  // namespace

THdWindow::THdWindow() : F_BtnFont(false), F_EnterFont(true), F_BtnCloseFont(false), F_DescCloseFont(true) {}

THdWindow::~THdWindow() = default;

// ---- reading and writing ---------------------------------------------------------

void THdWindow::ReadFontList(ReadStream& stream, TFontList& sList) {
  const uint32_t count = ReadNumber(stream, kFontCountBytes);
  // A block takes at least 16 bytes: blocks past the end of the data carry
  // nothing and are not materialised.
  for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) {
    auto& block = sList.Append(std::make_unique<TFontBlock>(ReadNumber(stream, kFlagBytes), false));
    block.value.Parse(stream);
  }
}

void THdWindow::WriteFontList(WriteStream& stream, const TFontList& sList) {
  const size_t count = std::min<size_t>(sList.size(), MaxForWidth(kFontCountBytes));
  stream.WriteNumber(static_cast<uint32_t>(count), kFontCountBytes);
  for (size_t i = 0; i < count; ++i) {
    stream.WriteNumber(sList[i].flag, kFlagBytes);
    sList[i].value.SaveToStream(stream);
  }
}

void THdWindow::Parse(ReadStream& stream) {
  ReadDataStrList(stream, F_BgImgList, kEntryList);
  ReadDataStrList(stream, F_BtnImgList, kEntryList);
  ReadDataStrList(stream, F_TitleTextList, kTextList);
  ReadDataStrList(stream, F_DescTextList, kTextList);
  ReadDataStrList(stream, F_BtnTextList, kTextList);
  ReadFontList(stream, F_TitleFontList);
  ReadFontList(stream, F_DescFontList);
  F_BtnFont.Parse(stream);
  F_EnterFont.Parse(stream);
  ReadDataStrList(stream, F_BannerType, kEntryList);
  ReadDataStrList(stream, F_BtnCloseImgList, kEntryList);
  F_BtnCloseFont.Parse(stream);
  ReadDataStrList(stream, F_DescCloseTextList, kTextList);
  F_DescCloseFont.Parse(stream);
}

void THdWindow::SaveToStream(WriteStream& stream) const {
  WriteDataStrList(stream, F_BgImgList, kEntryList);
  WriteDataStrList(stream, F_BtnImgList, kEntryList);
  WriteDataStrList(stream, F_TitleTextList, kTextList);
  WriteDataStrList(stream, F_DescTextList, kTextList);
  WriteDataStrList(stream, F_BtnTextList, kTextList);
  WriteFontList(stream, F_TitleFontList);
  WriteFontList(stream, F_DescFontList);
  F_BtnFont.SaveToStream(stream);
  F_EnterFont.SaveToStream(stream);
  WriteDataStrList(stream, F_BannerType, kEntryList);
  WriteDataStrList(stream, F_BtnCloseImgList, kEntryList);
  F_BtnCloseFont.SaveToStream(stream);
  WriteDataStrList(stream, F_DescCloseTextList, kTextList);
  F_DescCloseFont.SaveToStream(stream);
}

// ---- name lists ---------------------------------------------------------------

void THdWindow::GetBannerList(NameList& dList) const {
  GetBgNameList(dList);
  GetBtnNameList(dList);
  GetTitleTextNameList(dList);
  GetDescTextNameList(dList);
  GetBtnTextNameList(dList);
  AppendFlagNames(dList, F_TitleFontList);
  AppendFlagNames(dList, F_DescFontList);
  F_BtnFont.GetNameList(dList);
  F_EnterFont.GetNameList(dList);
  AppendFlagNames(dList, F_BannerType);
  AppendFlagNames(dList, F_BtnCloseImgList);
  F_BtnCloseFont.GetNameList(dList);
  AppendFlagNames(dList, F_DescCloseTextList);
  F_DescCloseFont.GetNameList(dList);
}

// ---- font lists ------------------------------------------------------------------

TPPCText* THdWindow::GetTextFromList(const TFontList& sList, uint32_t nFlag) {
  TFontBlock* block = sList.Find(nFlag);
  return block == nullptr ? nullptr : &block->value;
}

bool THdWindow::GetTitleFontFromIndex(TPPCTextInfo& pTextInfo, uint32_t nFlag, int64_t nIndex) const {
  const TPPCText* block = GetTextFromList(F_TitleFontList, nFlag);
  return block != nullptr && block->GetTextInfoFromIndex(pTextInfo, nIndex);
}

bool THdWindow::GetDescFontFromIndex(TPPCTextInfo& pTextInfo, uint32_t nFlag, int64_t nIndex) const {
  const TPPCText* block = GetTextFromList(F_DescFontList, nFlag);
  return block != nullptr && block->GetTextInfoFromIndex(pTextInfo, nIndex);
}

bool THdWindow::GetFontFromIndex(TPPCTextInfo& pTextInfo, int32_t nType, uint32_t flag1, uint32_t flag2,
                                 uint32_t flag3, uint32_t flag4, int64_t dIndex) const {
  const TFontList* fonts = nullptr;
  switch (nType) {
    case 0:
    case 4: fonts = &F_TitleFontList; break;
    case 1:
    case 5: fonts = &F_DescFontList; break;
    default: return false;
  }
  const TFontBlock* block = FindFourPart(*fonts, flag1, flag2, flag3, flag4);
  return block != nullptr && block->value.GetTextInfoFromIndex(pTextInfo, dIndex);
}

TPPCText* THdWindow::GetFontFromIndex(TFontList& sList, uint32_t nFlag, int64_t nIndex) {
  TPPCText* block = GetTextFromList(sList, nFlag);
  if (block == nullptr) block = &sList.Append(std::make_unique<TFontBlock>(nFlag, false)).value;
  for (const FontEntryList& entries : kFontEntryLists) {
    TPPCText::GetDataBaseFromIndex(block->*entries.list, nIndex, true, entries.default_len);
  }
  return block;
}

bool THdWindow::DelFontFromIndex(TFontList& sList, uint32_t nFlag, int64_t nIndex) {
  TPPCText* block = GetTextFromList(sList, nFlag);
  if (block == nullptr) return false;
  bool removed = false;
  for (const FontEntryList& entries : kFontEntryLists) {
    removed |= TPPCText::DelDataBaseFromIndex(block->*entries.list, nIndex);
  }
  return removed;
}

// ---- copying --------------------------------------------------------------------

namespace {

// The block lists that copies reach, with the lengths of entries they create.
struct CopiedList {
  KeyedBlockList THdWindow::*list;
  uint32_t default_len;
};
constexpr CopiedList kCopiedLists[] = {
    {&THdWindow::F_BgImgList, THdWindow::kBgImgLen},
    {&THdWindow::F_BtnImgList, THdWindow::kBtnImgLen},
    {&THdWindow::F_TitleTextList, THdWindow::kTextLen},
    {&THdWindow::F_DescTextList, THdWindow::kTextLen},
    {&THdWindow::F_BtnTextList, THdWindow::kTextLen},
    {&THdWindow::F_BtnCloseImgList, THdWindow::kBtnCloseImgLen},
    {&THdWindow::F_DescCloseTextList, THdWindow::kTextLen},
};

void AppendFontCopy(const TPPCText& source, uint32_t flag, THdWindow::TFontList& dList) {
  auto copy = std::make_unique<TFontBlock>(flag, source.HasUnderline());
  copy->value.Assign(source);
  dList.Append(std::move(copy));
}

void AppendFontListCopy(const THdWindow::TFontList& sList, THdWindow::TFontList& dList) {
  const size_t count = sList.size();
  for (size_t i = 0; i < count; ++i) AppendFontCopy(sList[i].value, sList[i].flag, dList);
}

}  // namespace

void THdWindow::Assign(const THdWindow& Source) {
  for (const CopiedList& layout : kCopiedLists) CopyDataStrList(Source.*layout.list, this->*layout.list);
  CopyDataStrList(Source.F_BannerType, F_BannerType);
  AppendFontListCopy(Source.F_TitleFontList, F_TitleFontList);
  AppendFontListCopy(Source.F_DescFontList, F_DescFontList);
  for (auto text : {&THdWindow::F_BtnFont, &THdWindow::F_EnterFont, &THdWindow::F_BtnCloseFont,
                    &THdWindow::F_DescCloseFont}) {
    (this->*text).Assign(Source.*text);
  }
}

void THdWindow::AssignTo(uint32_t sFlag, uint32_t dFlag) {
  if (sFlag == dFlag) return;
  for (const CopiedList& layout : kCopiedLists) AssignFlagEntry(this->*layout.list, sFlag, dFlag, layout.default_len);
  for (TFontList* fonts : {&F_TitleFontList, &F_DescFontList}) {
    if (const TPPCText* source = GetTextFromList(*fonts, sFlag)) AppendFontCopy(*source, dFlag, *fonts);
  }
  for (TPPCText* text : {&F_BtnFont, &F_EnterFont, &F_BtnCloseFont, &F_DescCloseFont}) text->AssignTo(sFlag, dFlag);
}

}  // namespace zvxpp
