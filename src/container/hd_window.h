// The window layout of an HD node; the icon, banner and new-banner slots
// each use the part they need.
//
// Encoding, every step always present; a list (2, 4, L) has a 2-byte count,
// 4-byte flags and L-byte lengths:
//    1 BgImgList (2, 4, 1)        2 BtnImgList (2, 4, 1)
//    3 TitleTextList (2, 4, 2)    4 DescTextList (2, 4, 2)
//    5 BtnTextList (2, 4, 2)
//    6 TitleFontList: count (1); per block: flag (4), text block
//    7 DescFontList: as 6
//    8 BtnFont (text block)       9 EnterFont (text block with underline list)
//   10 BannerType (2, 4, 1)      11 BtnCloseImgList (2, 4, 1)
//   12 BtnCloseFont (text block) 13 DescCloseText (2, 4, 2)
//   14 DescCloseFont (text block with underline list)
// A font block holds several fonts, numbered by position in its size, name,
// colour and bold lists.
#pragma once

#include <cstdint>

#include "container/flag_groups.h"
#include "container/block.h"
#include "container/text_block.h"

namespace zvxpp {

class HdWindow : public ConfigPart {
 public:
  // Font blocks keyed by four-part flag; lookups answer the first block.
  using FontList = FlagGroupList<TextBlock>;

  // Lengths of entries created by the Get...Data operations.
  static constexpr uint32_t kBgImgLen = 6;
  static constexpr uint32_t kBtnImgLen = 6;
  static constexpr uint32_t kTextLen = 0;
  static constexpr uint32_t kExtLen = 64;  // the banner layout block
  static constexpr uint32_t kBannerTypeLen = 1;
  static constexpr uint32_t kBtnCloseImgLen = 6;

  // An empty window.
  HdWindow();
  ~HdWindow();

  // Reads the 14 steps.
  void Parse(ReadStream& stream);
  void SaveToStream(WriteStream& stream) const;

  // ---- entries by flag: first entry with `nFlag`; created with the length
  // above when missing and `isCreate` is true, else nullptr --------------------
  Block* GetBgImgData(uint32_t flag, bool create) {
    return GetFlagData(background_image_list_, flag, create, kBgImgLen);
  }
  Block* GetBtnImgData(uint32_t flag, bool create) {
    return GetFlagData(button_image_list_, flag, create, kBtnImgLen);
  }
  Block* GetTitleTextData(uint32_t flag, bool create) {
    return GetFlagData(title_text_list_, flag, create, kTextLen);
  }
  Block* GetDescTextData(uint32_t flag, bool create) {
    return GetFlagData(description_text_list_, flag, create, kTextLen);
  }
  Block* GetBtnTextData(uint32_t flag, bool create) {
    return GetFlagData(button_text_list_, flag, create, kTextLen);
  }
  // The banner layout block: the same list as GetBtnTextData.
  Block* GetExtData(uint32_t flag, bool create) {
    return GetFlagData(button_text_list_, flag, create, kExtLen);
  }
  Block* GetBannerType(uint32_t flag, bool create) {
    return GetFlagData(banner_type_, flag, create, kBannerTypeLen);
  }
  Block* GetBtnCloseImgData(uint32_t flag, bool create) {
    return GetFlagData(button_close_image_list_, flag, create, kBtnCloseImgLen);
  }
  Block* GetDescCloseTextData(uint32_t flag, bool create) {
    return GetFlagData(description_close_text_list_, flag, create, kTextLen);
  }

  void DelBgImgData(uint32_t flag) { DelFlagData(background_image_list_, flag); }
  void DelBtnImgData(uint32_t flag) { DelFlagData(button_image_list_, flag); }
  void DelTitleTextData(uint32_t flag) { DelFlagData(title_text_list_, flag); }
  void DelDescTextData(uint32_t flag) { DelFlagData(description_text_list_, flag); }
  void DelBtnTextData(uint32_t flag) { DelFlagData(button_text_list_, flag); }
  void DelExtData(uint32_t flag) { DelFlagData(button_text_list_, flag); }
  void DelBannerType(uint32_t flag) { DelFlagData(banner_type_, flag); }
  void DelBtnCloseImgData(uint32_t flag) { DelFlagData(button_close_image_list_, flag); }
  void DelDescCloseTextData(uint32_t flag) { DelFlagData(description_close_text_list_, flag); }

  // ---- name lists (authoring): append flag names `dList` does not hold ---------
  void GetBgNameList(NameList& dest_list) const { AppendFlagNames(dest_list, background_image_list_); }
  void GetBtnNameList(NameList& dest_list) const { AppendFlagNames(dest_list, button_image_list_); }
  void GetTitleTextNameList(NameList& dest_list) const { AppendFlagNames(dest_list, title_text_list_); }
  void GetDescTextNameList(NameList& dest_list) const { AppendFlagNames(dest_list, description_text_list_); }
  void GetBtnTextNameList(NameList& dest_list) const { AppendFlagNames(dest_list, button_text_list_); }
  // Every flag of the window, in step order.
  void GetBannerList(NameList& dest_list) const;

  // ---- font lists ------------------------------------------------------------------
  // The first block under `nFlag`, or nullptr.
  static TextBlock* GetTextFromList(const FontList& source_list, uint32_t flag);
  // Font `nIndex` of the block under `nFlag` (TextBlock::GetTextInfoFromIndex);
  // false when there is no such block.
  bool GetTitleFontFromIndex(TextInfo& text_info, uint32_t flag, int64_t index) const;
  bool GetDescFontFromIndex(TextInfo& text_info, uint32_t flag, int64_t index) const;
  // Font `index` of the block the four-part lookup chooses in the title
  // list (`type` 0 or 4) or the description list (1 or 5). False for any
  // other `type` or when no block matches.
  bool GetFontFromIndex(TextInfo& text_info, int32_t type, uint32_t flag1, uint32_t flag2, uint32_t flag3,
                        uint32_t flag4, int64_t index) const;
  // Authoring: makes sure `sList` has a block under `nFlag` and that its size,
  // name, colour and bold lists have an entry at `nIndex`; returns the block.
  TextBlock* GetFontFromIndex(FontList& source_list, uint32_t flag, int64_t index);
  // Removes the size, name, colour and bold entries at `nIndex` of the block
  // under `nFlag`; true when at least one entry was removed.
  static bool DelFontFromIndex(FontList& source_list, uint32_t flag, int64_t index);
  // Frees and removes the first block under `nFlag`.
  static void DelFontData(FontList& source_list, uint32_t flag) { source_list.RemoveFirst(flag); }

  // ---- copying (authoring) -------------------------------------------------------
  // Appends copies of all lists and text blocks of `Source`; `node_flag_` is
  // not copied.
  void Assign(const HdWindow& source);
  // Copies the `sFlag` entries onto `dFlag` in the block lists (not
  // BannerType), appends a copy of the `sFlag` font blocks under `dFlag`,
  // and runs AssignTo on the four text blocks.
  void AssignTo(uint32_t source_flag, uint32_t dest_flag);

  int32_t node_flag_ = 0;  // the owning node's flag; not part of the window's bytes
  KeyedBlockList background_image_list_;
  KeyedBlockList button_image_list_;
  KeyedBlockList title_text_list_;
  KeyedBlockList description_text_list_;
  KeyedBlockList button_text_list_;
  FontList title_font_list_;
  FontList description_font_list_;
  TextBlock button_font_;
  TextBlock entry_font_;
  KeyedBlockList banner_type_;
  KeyedBlockList button_close_image_list_;
  TextBlock button_close_font_;
  TextBlock description_close_font_;
  KeyedBlockList description_close_text_list_;

 private:
  static void ReadFontList(ReadStream& stream, FontList& source_list);
  static void WriteFontList(WriteStream& stream, const FontList& source_list);
};

}  // namespace zvxpp
