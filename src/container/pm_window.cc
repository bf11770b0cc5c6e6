/*
 * Reads, writes and copies a promotion window. The window is a background list followed by
 * sections that are each guarded by a presence byte: button, purchase text, close button, close
 * text, title and turntable. Between them sit the flag-keyed groups of custom texts and timers,
 * the icons and the extra content. Parse and SaveToStream walk the same order. Timer groups are
 * read only at the current format revision but are always written. Groups live in flag-keyed lists
 * reached through GetGroup. Assign copies the lists and texts, appends copies of every group's
 * items, and then copies the presence bytes. The Assign* helpers copy the entries of one flag to
 * another.
 */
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
// Only the exact value 1 makes a section present. Any other value is still stored and written
// back, but the section's contents are neither read nor written.
constexpr uint8_t kPresent = 1;

// Items of custom texts and timers as the window reads them; custom texts
// have no underline list.
template <class Item>
std::unique_ptr<Item> NewItem();
template <>
std::unique_ptr<TextBlock> NewItem<TextBlock>() {
  return std::make_unique<TextBlock>(false);
}
template <>
std::unique_ptr<Timer> NewItem<Timer>() {
  return std::make_unique<Timer>();
}

// Answers the first group with `flag`. With `create`, a missing group is appended empty; otherwise
// the answer is null.
template <class Items>
Items* GetGroup(FlagGroupList<Items>& groups, uint32_t flag, bool create) {
  if (auto* group = groups.Find(flag)) return &group->value;
  if (!create) return nullptr;
  return &groups.Append(std::make_unique<FlagGroup<Items>>(flag)).value;
}

// The copy is built with the source's underline setting, so a copied custom text keeps having no
// underline list.
std::unique_ptr<TextBlock> CopyItem(const TextBlock& source) {
  auto copy = std::make_unique<TextBlock>(source.HasUnderline());
  copy->Assign(source);
  return copy;
}

// Assign alone is not relied on for the timer's font: the font blocks and font_flag_ are copied
// explicitly afterwards.
std::unique_ptr<Timer> CopyItem(const Timer& source) {
  auto copy = std::make_unique<Timer>();
  copy->Assign(source);
  copy->font_.Assign(source.font_);
  copy->font_flag_ = source.font_flag_;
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
  // The key count is fixed at entry. For a key the target already has, GetGroup finds the existing
  // group and appends to it instead of adding a second one.
  const size_t keys = source.size();
  for (size_t k = 0; k < keys; ++k) AppendCopies(source[k].value, *GetGroup(target, source[k].flag, true));
}

}  // namespace

// The constructor argument chooses whether a text has an underline list: the purchase and close
// texts do, while the button, title and extra content texts do not.
PmWindow::PmWindow() : button_text_(false), purchase_text_(true), close_text_(true), title_text_(false), extra_content_(false) {}

PmWindow::~PmWindow() = default;

// ---- reading and writing ---------------------------------------------------------

template <class Item>
void PmWindow::ReadGroups(ReadStream& stream, FlagGroupList<std::vector<std::unique_ptr<Item>>>& groups) {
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
void PmWindow::WriteGroups(WriteStream& stream, const FlagGroupList<std::vector<std::unique_ptr<Item>>>& groups) {
  // The number of keys is capped at what 2 bytes can count and the items per key at what 1 byte
  // can count. Anything beyond those limits is left out of the written data.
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

void PmWindow::Parse(ReadStream& stream) {
  ReadDataStrList(stream, background_image_list_, kEntryList);
  has_button_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (has_button_ == kPresent) {
    ReadDataStrList(stream, button_image_list_, kEntryList);
    button_text_.Parse(stream);
    ReadDataStrList(stream, download_numbers_, kEntryList);
  }
  has_purchase_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (has_purchase_ == kPresent) purchase_text_.Parse(stream);
  has_close_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (has_close_ == kPresent) {
    ReadDataStrList(stream, close_image_list_, kEntryList);
    ReadDataStrList(stream, close_position_list_, kEntryList);
    ReadDataStrList(stream, close_hint_list_, kTextList);
  }
  has_close_text_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (has_close_text_ == kPresent) close_text_.Parse(stream);
  has_title_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (has_title_ == kPresent) title_text_.Parse(stream);
  ReadGroups(stream, custom_texts_);
  icons_.Parse(stream);
  extra_content_.Parse(stream);
  // Older data has no timer section, so timers_ keeps whatever it held before.
  if (stream.Revision() == FormatRevision::kCurrent) ReadGroups(stream, timers_);
  has_turntable_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  if (has_turntable_ == kPresent) {
    ReadDataStrList(stream, turn_order_list_, kEntryList);
    ReadDataStrList(stream, turntable_list_, kEntryList);
    ReadDataStrList(stream, turntable_pos_list_, kEntryList);
    ReadDataStrList(stream, background_animation_list_, kEntryList);
  }
}

void PmWindow::SaveToStream(WriteStream& stream) const {
  WriteDataStrList(stream, background_image_list_, kEntryList);
  stream.WriteNumber(has_button_, 1);
  if (has_button_ == kPresent) {
    WriteDataStrList(stream, button_image_list_, kEntryList);
    button_text_.SaveToStream(stream);
    WriteDataStrList(stream, download_numbers_, kEntryList);
  }
  stream.WriteNumber(has_purchase_, 1);
  if (has_purchase_ == kPresent) purchase_text_.SaveToStream(stream);
  stream.WriteNumber(has_close_, 1);
  if (has_close_ == kPresent) {
    WriteDataStrList(stream, close_image_list_, kEntryList);
    WriteDataStrList(stream, close_position_list_, kEntryList);
    WriteDataStrList(stream, close_hint_list_, kTextList);
  }
  stream.WriteNumber(has_close_text_, 1);
  if (has_close_text_ == kPresent) close_text_.SaveToStream(stream);
  stream.WriteNumber(has_title_, 1);
  if (has_title_ == kPresent) title_text_.SaveToStream(stream);
  WriteGroups(stream, custom_texts_);
  icons_.SaveToStream(stream);
  extra_content_.SaveToStream(stream);
  // Timer groups are written whatever revision the data was read at.
  WriteGroups(stream, timers_);
  stream.WriteNumber(has_turntable_, 1);
  if (has_turntable_ == kPresent) {
    WriteDataStrList(stream, turn_order_list_, kEntryList);
    WriteDataStrList(stream, turntable_list_, kEntryList);
    WriteDataStrList(stream, turntable_pos_list_, kEntryList);
    WriteDataStrList(stream, background_animation_list_, kEntryList);
  }
}

// ---- item lists ---------------------------------------------------------------

PmWindow::TextItems* PmWindow::GetCustomTextData(uint32_t flag, bool create) {
  return GetGroup(custom_texts_, flag, create);
}

PmWindow::TimerItems* PmWindow::GetTimerData(uint32_t flag, bool create) {
  return GetGroup(timers_, flag, create);
}

// ---- name lists ---------------------------------------------------------------

void PmWindow::GetBgNameList(NameList& dest_list) const { AppendFlagNames(dest_list, background_image_list_); }

// The button's names are its image list followed by the names of its text.
void PmWindow::GetBtnNameList(NameList& dest_list) const {
  AppendFlagNames(dest_list, button_image_list_);
  button_text_.GetNameList(dest_list);
}

void PmWindow::GetBuyTextNameList(NameList& dest_list) const { purchase_text_.GetNameList(dest_list); }

// The names of the close image, close position and close hint lists are appended in that order.
void PmWindow::GetClsNameList(NameList& dest_list) const {
  AppendFlagNames(dest_list, close_image_list_);
  AppendFlagNames(dest_list, close_position_list_);
  AppendFlagNames(dest_list, close_hint_list_);
}

void PmWindow::GetClsTextNameList(NameList& dest_list) const { close_text_.GetNameList(dest_list); }

void PmWindow::GetTitleNameList(NameList& dest_list) const { title_text_.GetNameList(dest_list); }

void PmWindow::GetCustomTextNameList(NameList& dest_list) const { AppendFlagNames(dest_list, custom_texts_); }

void PmWindow::GetTimerNameList(NameList& dest_list) const { AppendFlagNames(dest_list, timers_); }

void PmWindow::GetTurntabNameList(NameList& dest_list) const {
  AppendFlagNames(dest_list, turn_order_list_);
  AppendFlagNames(dest_list, turntable_list_);
  AppendFlagNames(dest_list, turntable_pos_list_);
  AppendFlagNames(dest_list, background_animation_list_);
}

void PmWindow::GetBgAnimationList(NameList& dest_list) const { AppendFlagNames(dest_list, background_animation_list_); }

// ---- copying --------------------------------------------------------------------

void PmWindow::Assign(const PmWindow& source) {
  // Copies go by position over the sizes at entry, so a window can be
  // assigned from itself.
  for (auto list : {&PmWindow::background_image_list_, &PmWindow::button_image_list_, &PmWindow::download_numbers_,
                    &PmWindow::close_image_list_, &PmWindow::close_position_list_, &PmWindow::close_hint_list_,
                    &PmWindow::turn_order_list_, &PmWindow::turntable_list_, &PmWindow::turntable_pos_list_,
                    &PmWindow::background_animation_list_}) {
    CopyDataStrList(source.*list, this->*list);
  }
  for (auto text : {&PmWindow::button_text_, &PmWindow::purchase_text_, &PmWindow::close_text_, &PmWindow::title_text_,
                    &PmWindow::extra_content_}) {
    (this->*text).Assign(source.*text);
  }
  icons_.Assign(source.icons_);

  // Group items are appended, not replaced, so items already under a flag stay ahead of the
  // copies.
  AppendGroupCopies(source.custom_texts_, custom_texts_);
  AppendGroupCopies(source.timers_, timers_);

  // Presence bytes are copied last, together. The copied contents are kept whether or not a
  // section ends up marked present.
  has_button_ = source.has_button_;
  has_purchase_ = source.has_purchase_;
  has_close_ = source.has_close_;
  has_close_text_ = source.has_close_text_;
  has_title_ = source.has_title_;
  has_turntable_ = source.has_turntable_;
}

void PmWindow::AssignBtnImg(uint32_t source_flag, uint32_t dest_flag) {
  AssignFlagEntry(button_image_list_, source_flag, dest_flag, kBtnImgLen);
}

void PmWindow::AssignDownNum(uint32_t source_flag, uint32_t dest_flag) {
  AssignFlagEntry(download_numbers_, source_flag, dest_flag, kDownNumLen);
}

// The close button's image and position are copied with the same pair of flags, so the two lists
// stay paired.
void PmWindow::AssignClsBtn(uint32_t source_flag, uint32_t dest_flag) {
  AssignFlagEntry(close_image_list_, source_flag, dest_flag, kClsImgLen);
  AssignFlagEntry(close_position_list_, source_flag, dest_flag, kClsPosLen);
}

// All four turntable lists are copied under the same pair of flags.
void PmWindow::AssignAnimationData(uint32_t source_flag, uint32_t dest_flag) {
  AssignFlagEntry(background_animation_list_, source_flag, dest_flag, kBgAnimationLen);
  AssignFlagEntry(turntable_list_, source_flag, dest_flag, kTurntableLen);
  AssignFlagEntry(turn_order_list_, source_flag, dest_flag, kTurnOrderLen);
  AssignFlagEntry(turntable_pos_list_, source_flag, dest_flag, kTurntablePosLen);
}

void PmWindow::AssignCustomText(uint32_t source_flag, uint32_t dest_flag) {
  const TextItems* source = GetCustomTextData(source_flag, false);
  // A missing source group returns at once, before any destination group is created.
  if (source == nullptr) return;
  // When source_flag equals dest_flag, both lookups reach the same list, and AppendCopies' fixed
  // count stops it copying its own copies.
  AppendCopies(*source, *GetCustomTextData(dest_flag, true));
}

void PmWindow::AssignTimerData(uint32_t source_flag, uint32_t dest_flag) {
  const TimerItems* source = GetTimerData(source_flag, false);
  if (source == nullptr) return;
  TimerItems* target = GetTimerData(dest_flag, true);
  const size_t count = source->size();
  for (size_t i = 0; i < count; ++i) {
    const Timer& from = *(*source)[i];
    auto timer = std::make_unique<Timer>();
    timer->Assign(from);
    // Each copy is re-tagged with dest_flag, and its font entries below are filed under that flag
    // too.
    timer->font_flag_ = static_cast<int32_t>(dest_flag);
    for (auto list : {&TextBlock::font_size_list_, &TextBlock::font_name_list_, &TextBlock::font_color_list_,
                      &TextBlock::font_bold_list_}) {
      // Only font entries stored under source_flag are copied, each re-flagged to dest_flag; a
      // kind with no such entry is skipped.
      if (const Block* entry = GetDataBase(from.font_.*list, source_flag)) {
        auto copy = std::make_unique<Block>(*entry);
        copy->flag = dest_flag;
        (timer->font_.*list).Append(std::move(copy));
      }
    }
    target->push_back(std::move(timer));
  }
}

}  // namespace zvxpp
