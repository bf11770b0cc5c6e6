/*
 * Encodes and edits an HD node's window as fourteen steps in one fixed order, so Parse and
 * SaveToStream must change together. Block lists go through the shared list helpers with one of
 * two shapes. Font lists carry a 1-byte count and, per block, a flag followed by a text block.
 * Four standalone text blocks sit between these lists. Two pointer-to-member tables drive the
 * per-font edits and the copying, so a list added to a table is handled by every loop that walks
 * it.
 */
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
// Same count and flag widths as kEntryList, but title, description and close texts need 2-byte
// lengths.
constexpr ListShape kTextList{kCountBytes, kFlagBytes, 2};
// Font lists store their block count in a single byte.
constexpr int kFontCountBytes = 1;

using FontBlock = FlagGroup<TextBlock>;

// The font lists' entries that make up one font, with their default lengths.
struct FontEntryList {
  // Pointer to one of TextBlock's per-font lists, so the loops below treat size, name, colour and
  // bold alike.
  KeyedBlockList TextBlock::*list;
  uint32_t default_len;
};
constexpr FontEntryList kFontEntryLists[] = {
    {&TextBlock::font_size_list_, TextBlock::kFontSizeLen},
    {&TextBlock::font_name_list_, TextBlock::kFontNameLen},
    {&TextBlock::font_color_list_, TextBlock::kFontColorLen},
    {&TextBlock::font_bold_list_, TextBlock::kFontBoldLen},
};

}  // namespace

// The true arguments go to entry_font_ and description_close_font_, the two blocks encoded with an
// underline list (steps 9 and 14); the other two get false.
HdWindow::HdWindow() : button_font_(false), entry_font_(true), button_close_font_(false), description_close_font_(true) {}

HdWindow::~HdWindow() = default;

// ---- reading and writing ---------------------------------------------------------

void HdWindow::ReadFontList(ReadStream& stream, FontList& source_list) {
  const uint32_t count = ReadNumber(stream, kFontCountBytes);
  // A block takes at least 16 bytes: blocks past the end of the data carry
  // nothing and are not materialised.
  for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) {
    // The 4-byte flag precedes its text block in the data, so it is read before the block is
    // parsed.
    auto& block = source_list.Append(std::make_unique<FontBlock>(ReadNumber(stream, kFlagBytes), false));
    block.value.Parse(stream);
  }
}

void HdWindow::WriteFontList(WriteStream& stream, const FontList& source_list) {
  // The count is clamped to what the 1-byte field can hold, and blocks past it are not written, so
  // the count written always matches the blocks that follow.
  const size_t count = std::min<size_t>(source_list.size(), MaxForWidth(kFontCountBytes));
  stream.WriteNumber(static_cast<uint32_t>(count), kFontCountBytes);
  for (size_t i = 0; i < count; ++i) {
    stream.WriteNumber(source_list[i].flag, kFlagBytes);
    source_list[i].value.SaveToStream(stream);
  }
}

// Each step reads exactly what the matching step in SaveToStream writes; BannerType sits between
// the entry font and the close-button images, not with the other block lists.
void HdWindow::Parse(ReadStream& stream) {
  ReadDataStrList(stream, background_image_list_, kEntryList);
  ReadDataStrList(stream, button_image_list_, kEntryList);
  ReadDataStrList(stream, title_text_list_, kTextList);
  ReadDataStrList(stream, description_text_list_, kTextList);
  ReadDataStrList(stream, button_text_list_, kTextList);
  ReadFontList(stream, title_font_list_);
  ReadFontList(stream, description_font_list_);
  button_font_.Parse(stream);
  entry_font_.Parse(stream);
  ReadDataStrList(stream, banner_type_, kEntryList);
  ReadDataStrList(stream, button_close_image_list_, kEntryList);
  button_close_font_.Parse(stream);
  ReadDataStrList(stream, description_close_text_list_, kTextList);
  description_close_font_.Parse(stream);
}

void HdWindow::SaveToStream(WriteStream& stream) const {
  WriteDataStrList(stream, background_image_list_, kEntryList);
  WriteDataStrList(stream, button_image_list_, kEntryList);
  WriteDataStrList(stream, title_text_list_, kTextList);
  WriteDataStrList(stream, description_text_list_, kTextList);
  WriteDataStrList(stream, button_text_list_, kTextList);
  WriteFontList(stream, title_font_list_);
  WriteFontList(stream, description_font_list_);
  button_font_.SaveToStream(stream);
  entry_font_.SaveToStream(stream);
  WriteDataStrList(stream, banner_type_, kEntryList);
  WriteDataStrList(stream, button_close_image_list_, kEntryList);
  button_close_font_.SaveToStream(stream);
  WriteDataStrList(stream, description_close_text_list_, kTextList);
  description_close_font_.SaveToStream(stream);
}

// ---- name lists ---------------------------------------------------------------

void HdWindow::GetBannerList(NameList& dest_list) const {
  // Names are gathered in encoding order, with AppendFlagNames skipping names dest_list already
  // holds.
  GetBgNameList(dest_list);
  GetBtnNameList(dest_list);
  GetTitleTextNameList(dest_list);
  GetDescTextNameList(dest_list);
  GetBtnTextNameList(dest_list);
  AppendFlagNames(dest_list, title_font_list_);
  AppendFlagNames(dest_list, description_font_list_);
  button_font_.GetNameList(dest_list);
  entry_font_.GetNameList(dest_list);
  AppendFlagNames(dest_list, banner_type_);
  AppendFlagNames(dest_list, button_close_image_list_);
  button_close_font_.GetNameList(dest_list);
  AppendFlagNames(dest_list, description_close_text_list_);
  description_close_font_.GetNameList(dest_list);
}

// ---- font lists ------------------------------------------------------------------

TextBlock* HdWindow::GetTextFromList(const FontList& source_list, uint32_t flag) {
  // Find answers the first block under flag, so a later block with the same flag, such as one
  // appended by AssignTo, is never reached here.
  FontBlock* block = source_list.Find(flag);
  return block == nullptr ? nullptr : &block->value;
}

bool HdWindow::GetTitleFontFromIndex(TextInfo& text_info, uint32_t flag, int64_t index) const {
  const TextBlock* block = GetTextFromList(title_font_list_, flag);
  return block != nullptr && block->GetTextInfoFromIndex(text_info, index);
}

bool HdWindow::GetDescFontFromIndex(TextInfo& text_info, uint32_t flag, int64_t index) const {
  const TextBlock* block = GetTextFromList(description_font_list_, flag);
  return block != nullptr && block->GetTextInfoFromIndex(text_info, index);
}

bool HdWindow::GetFontFromIndex(TextInfo& text_info, int32_t type, uint32_t flag1, uint32_t flag2,
                                 uint32_t flag3, uint32_t flag4, int64_t index) const {
  const FontList* fonts = nullptr;
  // Types 0 and 4 select the title list and 1 and 5 the description list; type 2, for example,
  // returns false before text_info is touched.
  switch (type) {
    case 0:
    case 4: fonts = &title_font_list_; break;
    case 1:
    case 5: fonts = &description_font_list_; break;
    default: return false;
  }
  const FontBlock* block = FindFourPart(*fonts, flag1, flag2, flag3, flag4);
  return block != nullptr && block->value.GetTextInfoFromIndex(text_info, index);
}

TextBlock* HdWindow::GetFontFromIndex(FontList& source_list, uint32_t flag, int64_t index) {
  TextBlock* block = GetTextFromList(source_list, flag);
  // A missing block is appended under flag, so this overload always returns a block.
  if (block == nullptr) block = &source_list.Append(std::make_unique<FontBlock>(flag, false)).value;
  for (const FontEntryList& entries : kFontEntryLists) {
    // Every one of the four per-font lists gets an entry at index, using that list's default
    // length when one is created, so a font index refers to the same font in each list.
    TextBlock::GetDataBaseFromIndex(block->*entries.list, index, true, entries.default_len);
  }
  return block;
}

bool HdWindow::DelFontFromIndex(FontList& source_list, uint32_t flag, int64_t index) {
  TextBlock* block = GetTextFromList(source_list, flag);
  if (block == nullptr) return false;
  bool removed = false;
  for (const FontEntryList& entries : kFontEntryLists) {
    // The |= is used instead of || so every list is visited even after a removal; if only the size
    // and name lists hold the index, both lose it and true is returned.
    removed |= TextBlock::DelDataBaseFromIndex(block->*entries.list, index);
  }
  return removed;
}

// ---- copying --------------------------------------------------------------------

namespace {

// The block lists that copies reach, with the lengths of entries they create.
struct CopiedList {
  KeyedBlockList HdWindow::*list;
  uint32_t default_len;
};
// BannerType is not in this table, so AssignTo never copies it, and Assign copies it separately.
constexpr CopiedList kCopiedLists[] = {
    {&HdWindow::background_image_list_, HdWindow::kBgImgLen},
    {&HdWindow::button_image_list_, HdWindow::kBtnImgLen},
    {&HdWindow::title_text_list_, HdWindow::kTextLen},
    {&HdWindow::description_text_list_, HdWindow::kTextLen},
    {&HdWindow::button_text_list_, HdWindow::kTextLen},
    {&HdWindow::button_close_image_list_, HdWindow::kBtnCloseImgLen},
    {&HdWindow::description_close_text_list_, HdWindow::kTextLen},
};

void AppendFontCopy(const TextBlock& source, uint32_t flag, HdWindow::FontList& dest_list) {
  // The copy's second argument follows whether the source has an underline list, so copies of
  // underline-carrying fonts keep theirs.
  auto copy = std::make_unique<FontBlock>(flag, source.HasUnderline());
  copy->value.Assign(source);
  dest_list.Append(std::move(copy));
}

void AppendFontListCopy(const HdWindow::FontList& source_list, HdWindow::FontList& dest_list) {
  const size_t count = source_list.size();
  for (size_t i = 0; i < count; ++i) AppendFontCopy(source_list[i].value, source_list[i].flag, dest_list);
}

}  // namespace

void HdWindow::Assign(const HdWindow& source) {
  // Copies are appended rather than replacing anything; in a window that already has entries,
  // those older entries still answer first-match lookups.
  for (const CopiedList& layout : kCopiedLists) CopyDataStrList(source.*layout.list, this->*layout.list);
  CopyDataStrList(source.banner_type_, banner_type_);
  AppendFontListCopy(source.title_font_list_, title_font_list_);
  AppendFontListCopy(source.description_font_list_, description_font_list_);
  for (auto text : {&HdWindow::button_font_, &HdWindow::entry_font_, &HdWindow::button_close_font_,
                    &HdWindow::description_close_font_}) {
    (this->*text).Assign(source.*text);
  }
}

void HdWindow::AssignTo(uint32_t source_flag, uint32_t dest_flag) {
  // Copying a flag onto itself would append a duplicate font block, so that case returns early.
  if (source_flag == dest_flag) return;
  // Each table entry supplies the default length AssignFlagEntry uses when it has to create the
  // destination entry.
  for (const CopiedList& layout : kCopiedLists) AssignFlagEntry(this->*layout.list, source_flag, dest_flag, layout.default_len);
  for (FontList* fonts : {&title_font_list_, &description_font_list_}) {
    // Font blocks are appended, not merged; if dest_flag already has a block, that earlier block
    // still answers lookups.
    if (const TextBlock* source = GetTextFromList(*fonts, source_flag)) AppendFontCopy(*source, dest_flag, *fonts);
  }
  for (TextBlock* text : {&button_font_, &entry_font_, &button_close_font_, &description_close_font_}) text->AssignTo(source_flag, dest_flag);
}

}  // namespace zvxpp
