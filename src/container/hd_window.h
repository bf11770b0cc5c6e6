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
#include "container/config_part.h"
#include "container/text_block.h"

namespace zvxpp {

class THdWindow : public TPPCBase {
 public:
  // Font blocks keyed by four-part flag; lookups answer the first block.
  using TFontList = FlagGroupList<TPPCText>;

  // Lengths of entries created by the Get...Data operations.
  static constexpr uint32_t kBgImgLen = 6;
  static constexpr uint32_t kBtnImgLen = 6;
  static constexpr uint32_t kTextLen = 0;
  static constexpr uint32_t kExtLen = 64;  // the banner layout block
  static constexpr uint32_t kBannerTypeLen = 1;
  static constexpr uint32_t kBtnCloseImgLen = 6;

  // An empty window.
  THdWindow();
  ~THdWindow();

  // Reads the 14 steps.
  void Parse(ReadStream& stream);
  void SaveToStream(WriteStream& stream) const;

  // ---- entries by flag: first entry with `nFlag`; created with the length
  // above when missing and `isCreate` is true, else nullptr --------------------
  TPPCDataBase* GetBgImgData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_BgImgList, nFlag, isCreate, kBgImgLen);
  }
  TPPCDataBase* GetBtnImgData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_BtnImgList, nFlag, isCreate, kBtnImgLen);
  }
  TPPCDataBase* GetTitleTextData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_TitleTextList, nFlag, isCreate, kTextLen);
  }
  TPPCDataBase* GetDescTextData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_DescTextList, nFlag, isCreate, kTextLen);
  }
  TPPCDataBase* GetBtnTextData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_BtnTextList, nFlag, isCreate, kTextLen);
  }
  // The banner layout block: the same list as GetBtnTextData.
  TPPCDataBase* GetExtData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_BtnTextList, nFlag, isCreate, kExtLen);
  }
  TPPCDataBase* GetBannerType(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_BannerType, nFlag, isCreate, kBannerTypeLen);
  }
  TPPCDataBase* GetBtnCloseImgData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_BtnCloseImgList, nFlag, isCreate, kBtnCloseImgLen);
  }
  TPPCDataBase* GetDescCloseTextData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_DescCloseTextList, nFlag, isCreate, kTextLen);
  }

  void DelBgImgData(uint32_t nFlag) { DelFlagData(F_BgImgList, nFlag); }
  void DelBtnImgData(uint32_t nFlag) { DelFlagData(F_BtnImgList, nFlag); }
  void DelTitleTextData(uint32_t nFlag) { DelFlagData(F_TitleTextList, nFlag); }
  void DelDescTextData(uint32_t nFlag) { DelFlagData(F_DescTextList, nFlag); }
  void DelBtnTextData(uint32_t nFlag) { DelFlagData(F_BtnTextList, nFlag); }
  void DelExtData(uint32_t nFlag) { DelFlagData(F_BtnTextList, nFlag); }
  void DelBannerType(uint32_t nFlag) { DelFlagData(F_BannerType, nFlag); }
  void DelBtnCloseImgData(uint32_t nFlag) { DelFlagData(F_BtnCloseImgList, nFlag); }
  void DelDescCloseTextData(uint32_t nFlag) { DelFlagData(F_DescCloseTextList, nFlag); }

  // ---- name lists (authoring): append flag names `dList` does not hold ---------
  void GetBgNameList(NameList& dList) const { AppendFlagNames(dList, F_BgImgList); }
  void GetBtnNameList(NameList& dList) const { AppendFlagNames(dList, F_BtnImgList); }
  void GetTitleTextNameList(NameList& dList) const { AppendFlagNames(dList, F_TitleTextList); }
  void GetDescTextNameList(NameList& dList) const { AppendFlagNames(dList, F_DescTextList); }
  void GetBtnTextNameList(NameList& dList) const { AppendFlagNames(dList, F_BtnTextList); }
  // Every flag of the window, in step order.
  void GetBannerList(NameList& dList) const;

  // ---- font lists ------------------------------------------------------------------
  // The first block under `nFlag`, or nullptr.
  static TPPCText* GetTextFromList(const TFontList& sList, uint32_t nFlag);
  // Font `nIndex` of the block under `nFlag` (TPPCText::GetTextInfoFromIndex);
  // false when there is no such block.
  bool GetTitleFontFromIndex(TPPCTextInfo& pTextInfo, uint32_t nFlag, int64_t nIndex) const;
  bool GetDescFontFromIndex(TPPCTextInfo& pTextInfo, uint32_t nFlag, int64_t nIndex) const;
  // Font `dIndex` of the block the four-part lookup chooses in the title
  // list (`nType` 0 or 4) or the description list (1 or 5). False for any
  // other `nType` or when no block matches.
  bool GetFontFromIndex(TPPCTextInfo& pTextInfo, int32_t nType, uint32_t flag1, uint32_t flag2, uint32_t flag3,
                        uint32_t flag4, int64_t dIndex) const;
  // Authoring: makes sure `sList` has a block under `nFlag` and that its size,
  // name, colour and bold lists have an entry at `nIndex`; returns the block.
  TPPCText* GetFontFromIndex(TFontList& sList, uint32_t nFlag, int64_t nIndex);
  // Removes the size, name, colour and bold entries at `nIndex` of the block
  // under `nFlag`; true when at least one entry was removed.
  static bool DelFontFromIndex(TFontList& sList, uint32_t nFlag, int64_t nIndex);
  // Frees and removes the first block under `nFlag`.
  static void DelFontData(TFontList& sList, uint32_t nFlag) { sList.RemoveFirst(nFlag); }

  // ---- copying (authoring) -------------------------------------------------------
  // Appends copies of all lists and text blocks of `Source`; `Fn_Flag` is
  // not copied.
  void Assign(const THdWindow& Source);
  // Copies the `sFlag` entries onto `dFlag` in the block lists (not
  // BannerType), appends a copy of the `sFlag` font blocks under `dFlag`,
  // and runs AssignTo on the four text blocks.
  void AssignTo(uint32_t sFlag, uint32_t dFlag);

  int32_t Fn_Flag = 0;  // the owning node's flag; not part of the window's bytes
  KeyedBlockList F_BgImgList;
  KeyedBlockList F_BtnImgList;
  KeyedBlockList F_TitleTextList;
  KeyedBlockList F_DescTextList;
  KeyedBlockList F_BtnTextList;
  TFontList F_TitleFontList;
  TFontList F_DescFontList;
  TPPCText F_BtnFont;
  TPPCText F_EnterFont;
  KeyedBlockList F_BannerType;
  KeyedBlockList F_BtnCloseImgList;
  TPPCText F_BtnCloseFont;
  TPPCText F_DescCloseFont;
  KeyedBlockList F_DescCloseTextList;

 private:
  static void ReadFontList(ReadStream& stream, TFontList& sList);
  static void WriteFontList(WriteStream& stream, const TFontList& sList);
};

}  // namespace zvxpp
