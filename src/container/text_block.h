// A text block: position, text and font of one piece of window text, each
// property a flag-keyed list of its own so it can vary with the host.
//
// Encoding, lists in this order, each (count 2, flag 3, length L):
//   PosList (L 1), TextList (L 2), FontSizeList (L 1), FontNameList (L 1),
//   FontColorList (L 1), FontBoldList (L 1), and UnderlineList (L 1) only in
//   blocks created with an underline list (the file does not mark it).
//
// Entry layouts (bytes past an entry's length read as 0xFF, i.e. unset):
//   position  0-1 left, 2-3 top, 4-5 magnitude of the extra value,
//             6 its sign: 0 positive, 1 negative, anything else makes it 0
//   text/name UTF-16LE without terminator
//   size      byte 0, 255 unset          colour  three 32-bit values: normal,
//   bold      byte 0 == 1                        hover, pressed; ~0u unset
//   underline byte 0, the underline kind
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "container/flag_groups.h"
#include "container/block.h"

namespace zvxpp {

// One resolved text with its font. The initialisers are the defaults that
// TextBlock::InitTextInfo sets.
struct TextInfo {
  int32_t left = 0;
  int32_t top = 0;
  int32_t extra = 0;  // extra value with its sign: an offset or a maximum width
  std::u16string text;
  std::u16string font_name = u"Tahoma";
  uint32_t normal_color = 0;
  uint32_t hover_color = 0;
  uint32_t down_color = 0;
  uint8_t font_size = 11;
  bool bold = false;
  int32_t underline = 0;
};

class TextBlock : public ConfigPart {
 public:
  // Lengths of entries created by the Get...Data operations.
  static constexpr uint32_t kPosLen = 7;
  static constexpr uint32_t kTextLen = 0;
  static constexpr uint32_t kFontSizeLen = 1;
  static constexpr uint32_t kFontNameLen = 0;
  static constexpr uint32_t kFontColorLen = 12;
  static constexpr uint32_t kFontBoldLen = 1;
  static constexpr uint32_t kUnderlineLen = 1;

  // An empty block, with an underline list only when `underline` is true.
  explicit TextBlock(bool underline);

  // Reads the lists from `stream`.
  void Parse(ReadStream& stream);
  void SaveToStream(WriteStream& stream) const;

  bool HasUnderline() const { return underline_list_.has_value(); }
  // The underline list, or nullptr in a block without one.
  KeyedBlockList* UnderlineList() { return underline_list_ ? &*underline_list_ : nullptr; }
  const KeyedBlockList* UnderlineList() const { return underline_list_ ? &*underline_list_ : nullptr; }

  // ---- copying (authoring) ----------------------------------------------------
  // Appends deep copies of every entry of `Source`, list by list; the
  // underline list only when both blocks have one.
  void Assign(const TextBlock& source);
  // In every list holding an `sFlag` entry, the `dFlag` entry (created when
  // missing) takes a copy of its bytes.
  void AssignTo(uint32_t source_flag, uint32_t dest_flag);

  // ---- entries by flag: first entry with `nFlag`; created with the list's
  // default length when missing and `isCreate` is true, else nullptr ------------
  Block* GetPosData(uint32_t flag, bool create) { return GetFlagData(position_list_, flag, create, kPosLen); }
  Block* GetTextData(uint32_t flag, bool create) {
    return GetFlagData(text_list_, flag, create, kTextLen);
  }
  Block* GetFontSizeData(uint32_t flag, bool create) {
    return GetFlagData(font_size_list_, flag, create, kFontSizeLen);
  }
  Block* GetFontNameData(uint32_t flag, bool create) {
    return GetFlagData(font_name_list_, flag, create, kFontNameLen);
  }
  Block* GetFontColorData(uint32_t flag, bool create) {
    return GetFlagData(font_color_list_, flag, create, kFontColorLen);
  }
  Block* GetFontBoldData(uint32_t flag, bool create) {
    return GetFlagData(font_bold_list_, flag, create, kFontBoldLen);
  }
  // nullptr in a block without an underline list.
  Block* GetUnderlineData(uint32_t flag, bool create);

  void DelPosData(uint32_t flag) { DelFlagData(position_list_, flag); }
  void DelTextData(uint32_t flag) { DelFlagData(text_list_, flag); }
  void DelFontSizeData(uint32_t flag) { DelFlagData(font_size_list_, flag); }
  void DelFontNameData(uint32_t flag) { DelFlagData(font_name_list_, flag); }
  void DelFontColorData(uint32_t flag) { DelFlagData(font_color_list_, flag); }
  void DelFontBoldData(uint32_t flag) { DelFlagData(font_bold_list_, flag); }
  void DelUnderlineData(uint32_t flag);
  // Removes the first `nFlag` entry from every list.
  void DelAllData(uint32_t flag);

  // ---- name lists (authoring) --------------------------------------------------
  // Appends the names of `sList`'s flags that `dList` does not hold yet.
  static void GetNameList(NameList& dest_list, const KeyedBlockList& source_list) { AppendFlagNames(dest_list, source_list); }
  // The same over all lists in declaration order: every flag used, once.
  void GetNameList(NameList& dest_list) const;

  // ---- entries by position -----------------------------------------------------
  // The entry at `nIndex` when 0 <= nIndex < count. Otherwise, when
  // `isCreate`, a new entry of `length` bytes of 0xFF is appended and returned;
  // its flag is its position (so `nIndex` when nIndex equals the count).
  static Block* GetDataBaseFromIndex(KeyedBlockList& source_list, int64_t index, bool create, uint32_t len);
  // Removes the entry at `nIndex`; false (nothing changed) when out of range.
  static bool DelDataBaseFromIndex(KeyedBlockList& source_list, int64_t index);

  // ---- reading into a TextInfo ---------------------------------------------
  static void InitTextInfo(TextInfo& text_info) { text_info = TextInfo(); }
  // Fills from the entry the four-part lookup chooses in each list. Fields of
  // lists without an entry stay as they are; the defaults for unset size,
  // colours and font name apply either way. True when any list supplied one.
  bool GetTextInfo(TextInfo& text_info, uint32_t flag1, uint32_t flag2, uint32_t flag3, uint32_t flag4) const;
  // The same with the entry at position `nIndex` of each list.
  bool GetTextInfoFromIndex(TextInfo& text_info, int64_t index) const;

  KeyedBlockList position_list_;
  KeyedBlockList text_list_;
  KeyedBlockList font_size_list_;
  KeyedBlockList font_name_list_;
  KeyedBlockList font_color_list_;
  KeyedBlockList font_bold_list_;
  std::optional<KeyedBlockList> underline_list_;

 private:
  template <class Pick>
  bool FillTextInfo(TextInfo& info, Pick pick) const;
};

// When `list` holds an entry with `sFlag`, the entry with `dFlag` (created
// with `length` bytes when missing) takes a copy of its bytes. Nothing happens
// when the flags are equal.
void AssignFlagEntry(KeyedBlockList& list, uint32_t source_flag, uint32_t dest_flag, uint32_t len);

}  // namespace zvxpp
