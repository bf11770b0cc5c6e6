#include "container/text_block.h"

#include <memory>

namespace zvxpp {
namespace {

// Every list of a text block: 2-byte count, 3-byte flags; the texts have
// 2-byte lengths, the other entries 1-byte ones.
constexpr ListShape kEntryList{2, 3, 1};
constexpr ListShape kTextList{2, 3, 2};

struct ListLayout {
  KeyedBlockList TextBlock::*list;
  ListShape shape;
  uint32_t default_len;
};

// The six lists every block has, in file order; the underline list
// (kEntryList) follows them in blocks that have one.
constexpr ListLayout kLists[] = {
    {&TextBlock::position_list_, kEntryList, TextBlock::kPosLen},
    {&TextBlock::text_list_, kTextList, TextBlock::kTextLen},
    {&TextBlock::font_size_list_, kEntryList, TextBlock::kFontSizeLen},
    {&TextBlock::font_name_list_, kEntryList, TextBlock::kFontNameLen},
    {&TextBlock::font_color_list_, kEntryList, TextBlock::kFontColorLen},
    {&TextBlock::font_bold_list_, kEntryList, TextBlock::kFontBoldLen},
};

constexpr uint32_t kUnsetFontSize = 255;
constexpr uint8_t kDefaultFontSize = 11;
constexpr uint32_t kUnsetColor = 0xFFFFFFFFu;
constexpr char16_t kDefaultFontName[] = u"Tahoma";

}  // namespace

TextBlock::TextBlock(bool underline) {
  if (underline) underline_list_.emplace();
}

void TextBlock::Parse(ReadStream& stream) {
  for (const ListLayout& layout : kLists) {
    ReadDataStrList(stream, this->*layout.list, layout.shape);
  }
  if (underline_list_) ReadDataStrList(stream, *underline_list_, kEntryList);
}

void TextBlock::SaveToStream(WriteStream& stream) const {
  for (const ListLayout& layout : kLists) {
    WriteDataStrList(stream, this->*layout.list, layout.shape);
  }
  if (underline_list_) WriteDataStrList(stream, *underline_list_, kEntryList);
}

void TextBlock::Assign(const TextBlock& source) {
  for (const ListLayout& layout : kLists) CopyDataStrList(source.*layout.list, this->*layout.list);
  if (underline_list_ && source.underline_list_) CopyDataStrList(*source.underline_list_, *underline_list_);
}

void AssignFlagEntry(KeyedBlockList& list, uint32_t source_flag, uint32_t dest_flag, uint32_t len) {
  const Block* source = ConfigPart::GetDataBase(list, source_flag);
  if (source == nullptr || source_flag == dest_flag) return;
  ConfigPart::GetFlagData(list, dest_flag, true, len)->data = source->data;
}

void TextBlock::AssignTo(uint32_t source_flag, uint32_t dest_flag) {
  for (const ListLayout& layout : kLists) AssignFlagEntry(this->*layout.list, source_flag, dest_flag, layout.default_len);
  if (underline_list_) AssignFlagEntry(*underline_list_, source_flag, dest_flag, kUnderlineLen);
}

Block* TextBlock::GetUnderlineData(uint32_t flag, bool create) {
  return underline_list_ ? GetFlagData(*underline_list_, flag, create, kUnderlineLen) : nullptr;
}

void TextBlock::DelUnderlineData(uint32_t flag) {
  if (underline_list_) DelFlagData(*underline_list_, flag);
}

void TextBlock::DelAllData(uint32_t flag) {
  for (const ListLayout& layout : kLists) DelFlagData(this->*layout.list, flag);
  DelUnderlineData(flag);
}

void TextBlock::GetNameList(NameList& dest_list) const {
  for (const ListLayout& layout : kLists) GetNameList(dest_list, this->*layout.list);
  if (underline_list_) GetNameList(dest_list, *underline_list_);
}

Block* TextBlock::GetDataBaseFromIndex(KeyedBlockList& source_list, int64_t index, bool create, uint32_t len) {
  if (index >= 0 && static_cast<uint64_t>(index) < source_list.size()) return &source_list[static_cast<size_t>(index)];
  if (!create) return nullptr;
  return &source_list.Append(std::make_unique<Block>(len, static_cast<uint32_t>(source_list.size())));
}

bool TextBlock::DelDataBaseFromIndex(KeyedBlockList& source_list, int64_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= source_list.size()) return false;
  source_list.RemoveAt(static_cast<size_t>(index));
  return true;
}

template <class Pick>
bool TextBlock::FillTextInfo(TextInfo& info, Pick pick) const {
  bool found = false;
  if (const Block* pos = pick(position_list_)) {
    found = true;
    info.left = pos->GetWord(0);
    info.top = pos->GetWord(2);
    const int32_t magnitude = pos->GetWord(4);
    switch (pos->GetByte(6)) {
      case 0: info.extra = magnitude; break;
      case 1: info.extra = -magnitude; break;
      default: info.extra = 0; break;
    }
  }
  if (const Block* text = pick(text_list_)) {
    found = true;
    info.text = text->GetUnicodeString();
  }
  if (const Block* size = pick(font_size_list_)) {
    found = true;
    info.font_size = size->GetByte(0);
  }
  if (const Block* color = pick(font_color_list_)) {
    found = true;
    info.normal_color = color->GetDWORD(0);
    info.hover_color = color->GetDWORD(4);
    info.down_color = color->GetDWORD(8);
  }
  if (const Block* name = pick(font_name_list_)) {
    found = true;
    info.font_name = name->GetUnicodeString();
  }
  if (const Block* bold = pick(font_bold_list_)) {
    found = true;
    info.bold = bold->GetByte(0) == 1;
  }
  if (underline_list_) {
    if (const Block* underline = pick(*underline_list_)) {
      found = true;
      info.underline = underline->GetByte(0);
    }
  } else {
    info.underline = 0;
  }

  if (info.font_size == kUnsetFontSize) info.font_size = kDefaultFontSize;
  for (uint32_t* color : {&info.normal_color, &info.hover_color, &info.down_color}) {
    if (*color == kUnsetColor) *color = 0;
  }
  if (info.font_name.empty()) info.font_name = kDefaultFontName;
  return found;
}

bool TextBlock::GetTextInfo(TextInfo& text_info, uint32_t flag1, uint32_t flag2, uint32_t flag3,
                           uint32_t flag4) const {
  return FillTextInfo(text_info, [&](const KeyedBlockList& list) -> const Block* {
    return GetDataBase(list, flag1, flag2, flag3, flag4);
  });
}

bool TextBlock::GetTextInfoFromIndex(TextInfo& text_info, int64_t index) const {
  return FillTextInfo(text_info, [index](const KeyedBlockList& list) -> const Block* {
    if (index < 0 || static_cast<uint64_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
  });
}

}  // namespace zvxpp
