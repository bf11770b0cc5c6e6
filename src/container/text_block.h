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
#include "container/config_part.h"

namespace zvxpp {

// One resolved text with its font. The initialisers are the defaults that
// TPPCText::InitTextInfo sets.
struct TPPCTextInfo {
  int32_t nLeft = 0;
  int32_t nTop = 0;
  int32_t nExt = 0;  // extra value with its sign: an offset or a maximum width
  std::u16string szText;
  std::u16string szFontName = u"Tahoma";
  uint32_t nNormalColor = 0;
  uint32_t nHoverColor = 0;
  uint32_t nDownColor = 0;
  uint8_t nFontSize = 11;
  bool bBold = false;
  int32_t nUnderline = 0;
};

class TPPCText : public TPPCBase {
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
  explicit TPPCText(bool underline);

  // Reads the lists from `stream`.
  void Parse(ReadStream& stream);
  void SaveToStream(WriteStream& stream) const;

  bool HasUnderline() const { return F_UnderlineList.has_value(); }
  // The underline list, or nullptr in a block without one.
  KeyedBlockList* UnderlineList() { return F_UnderlineList ? &*F_UnderlineList : nullptr; }
  const KeyedBlockList* UnderlineList() const { return F_UnderlineList ? &*F_UnderlineList : nullptr; }

  // ---- copying (authoring) ----------------------------------------------------
  // Appends deep copies of every entry of `Source`, list by list; the
  // underline list only when both blocks have one.
  void Assign(const TPPCText& Source);
  // In every list holding an `sFlag` entry, the `dFlag` entry (created when
  // missing) takes a copy of its bytes.
  void AssignTo(uint32_t sFlag, uint32_t dFlag);

  // ---- entries by flag: first entry with `nFlag`; created with the list's
  // default length when missing and `isCreate` is true, else nullptr ------------
  TPPCDataBase* GetPosData(uint32_t nFlag, bool isCreate) { return GetFlagData(F_PosList, nFlag, isCreate, kPosLen); }
  TPPCDataBase* GetTextData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_TextList, nFlag, isCreate, kTextLen);
  }
  TPPCDataBase* GetFontSizeData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_FontSizeList, nFlag, isCreate, kFontSizeLen);
  }
  TPPCDataBase* GetFontNameData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_FontNameList, nFlag, isCreate, kFontNameLen);
  }
  TPPCDataBase* GetFontColorData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_FontColorList, nFlag, isCreate, kFontColorLen);
  }
  TPPCDataBase* GetFontBoldData(uint32_t nFlag, bool isCreate) {
    return GetFlagData(F_FontBoldList, nFlag, isCreate, kFontBoldLen);
  }
  // nullptr in a block without an underline list.
  TPPCDataBase* GetUnderlineData(uint32_t nFlag, bool isCreate);

  void DelPosData(uint32_t nFlag) { DelFlagData(F_PosList, nFlag); }
  void DelTextData(uint32_t nFlag) { DelFlagData(F_TextList, nFlag); }
  void DelFontSizeData(uint32_t nFlag) { DelFlagData(F_FontSizeList, nFlag); }
  void DelFontNameData(uint32_t nFlag) { DelFlagData(F_FontNameList, nFlag); }
  void DelFontColorData(uint32_t nFlag) { DelFlagData(F_FontColorList, nFlag); }
  void DelFontBoldData(uint32_t nFlag) { DelFlagData(F_FontBoldList, nFlag); }
  void DelUnderlineData(uint32_t nFlag);
  // Removes the first `nFlag` entry from every list.
  void DelAllData(uint32_t nFlag);

  // ---- name lists (authoring) --------------------------------------------------
  // Appends the names of `sList`'s flags that `dList` does not hold yet.
  static void GetNameList(NameList& dList, const KeyedBlockList& sList) { AppendFlagNames(dList, sList); }
  // The same over all lists in declaration order: every flag used, once.
  void GetNameList(NameList& dList) const;

  // ---- entries by position -----------------------------------------------------
  // The entry at `nIndex` when 0 <= nIndex < count. Otherwise, when
  // `isCreate`, a new entry of `nLen` bytes of 0xFF is appended and returned;
  // its flag is its position (so `nIndex` when nIndex equals the count).
  static TPPCDataBase* GetDataBaseFromIndex(KeyedBlockList& sList, int64_t nIndex, bool isCreate, uint32_t nLen);
  // Removes the entry at `nIndex`; false (nothing changed) when out of range.
  static bool DelDataBaseFromIndex(KeyedBlockList& sList, int64_t nIndex);

  // ---- reading into a TPPCTextInfo ---------------------------------------------
  static void InitTextInfo(TPPCTextInfo& pTextInfo) { pTextInfo = TPPCTextInfo(); }
  // Fills from the entry the four-part lookup chooses in each list. Fields of
  // lists without an entry stay as they are; the defaults for unset size,
  // colours and font name apply either way. True when any list supplied one.
  bool GetTextInfo(TPPCTextInfo& pTextInfo, uint32_t flag1, uint32_t flag2, uint32_t flag3, uint32_t flag4) const;
  // The same with the entry at position `nIndex` of each list.
  bool GetTextInfoFromIndex(TPPCTextInfo& pTextInfo, int64_t nIndex) const;

  KeyedBlockList F_PosList;
  KeyedBlockList F_TextList;
  KeyedBlockList F_FontSizeList;
  KeyedBlockList F_FontNameList;
  KeyedBlockList F_FontColorList;
  KeyedBlockList F_FontBoldList;
  std::optional<KeyedBlockList> F_UnderlineList;

 private:
  template <class Pick>
  bool FillTextInfo(TPPCTextInfo& info, Pick pick) const;
};

// When `list` holds an entry with `sFlag`, the entry with `dFlag` (created
// with `nLen` bytes when missing) takes a copy of its bytes. Nothing happens
// when the flags are equal.
void AssignFlagEntry(KeyedBlockList& list, uint32_t sFlag, uint32_t dFlag, uint32_t nLen);

}  // namespace zvxpp
