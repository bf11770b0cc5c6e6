// What PM and HD promotion nodes share: the key, the conditions, the URL and
// statistics blocks, the number blocks and the note, with their accessors.
// The window type and the order of the parts in the file differ per kind.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/keyed_list.h"
#include "container/config_part.h"
#include "container/condition.h"
#include "container/stat_block.h"
#include "container/url_block.h"

namespace zvxpp {

using NeedList = std::vector<std::unique_ptr<TPPCNeed>>;
using TextList = std::vector<std::u16string>;

// The language table: the index of a host's language code selects the bit of
// a condition's language set and the first part of content keys.
inline constexpr std::array<std::u16string_view, 11> kLanguageCodes = {
    u"en", u"de", u"es", u"fr", u"it", u"jp", u"nl", u"pl", u"pt", u"ru", u"ar"};

// "All" and the 11 language codes in index order.
TextList NodeLangList();
// "All" and the labels of the licence kind codes 0 to 17 in code order.
TextList NodeLicenseList();
// "All", "0", "1", "2", "3".
TextList NodeUsrList();

template <class Window>
class TNodeBase : public TPPCBase {
 public:
  // Widths of the parts shared by both kinds.
  static constexpr int kNeedCountSize = 1;
  static constexpr ListShape kNumsList{1, 1, 2};
  static constexpr int kNoteLenSize = 2;

  // Key 0, 0, 0; no conditions, number blocks or note; empty window, URL and
  // statistics blocks.
  TNodeBase() = default;

  // ---- key ------------------------------------------------------------------
  // position x 65536 + round x 256 + number.
  uint32_t Flag() const { return MakeFlag(Fn_Pos, Fn_Round, Fn_Num); }
  // Takes position, round and number from the flag's three bytes and gives
  // the window the flag.
  void SetFlag(uint32_t nFlag) {
    uint32_t pos = 0, round = 0, num = 0;
    SplitFlag(nFlag, pos, round, num);
    Fn_Pos = static_cast<uint8_t>(pos);
    Fn_Round = static_cast<uint8_t>(round);
    Fn_Num = static_cast<uint8_t>(num);
    FWindow.Fn_Flag = static_cast<int32_t>(nFlag);
  }
  uint8_t Pos() const { return Fn_Pos; }
  uint8_t Round() const { return Fn_Round; }
  uint8_t Num() const { return Fn_Num; }

  // ---- conditions ---------------------------------------------------------------
  // The condition at `nIndex`; otherwise, with `isCreate`, a new one appended
  // at the end (whatever `nIndex` was); otherwise null. Owned by the node.
  TPPCNeed* GetNeed(int64_t nIndex, bool isCreate) {
    if (nIndex >= 0 && static_cast<uint64_t>(nIndex) < FNeedList.size()) {
      return FNeedList[static_cast<size_t>(nIndex)].get();
    }
    if (!isCreate) return nullptr;
    FNeedList.push_back(std::make_unique<TPPCNeed>());
    return FNeedList.back().get();
  }
  // Removes the condition at `nIndex`; an index outside the list changes nothing.
  void DelNeed(int64_t nIndex) {
    if (nIndex >= 0 && static_cast<uint64_t>(nIndex) < FNeedList.size()) {
      FNeedList.erase(FNeedList.begin() + static_cast<std::ptrdiff_t>(nIndex));
    }
  }

  // ---- number blocks ------------------------------------------------------------
  // The block at `nIndex`; otherwise, with `isCreate`, a new empty block
  // (flag 0, length 0) appended at the end; otherwise null.
  TPPCDataBase* GetNums(int64_t nIndex, bool isCreate) { return GetIndexData(FNumsList, nIndex, isCreate, 0); }
  void DelNums(int64_t nIndex) {
    if (nIndex >= 0 && static_cast<uint64_t>(nIndex) < FNumsList.size()) {
      FNumsList.erase(FNumsList.begin() + static_cast<std::ptrdiff_t>(nIndex));
    }
  }

  // ---- note -----------------------------------------------------------------
  // Stores `sNote` as UTF-16LE, creating the note block when there is none.
  void SetNote(std::u16string_view sNote) {
    if (!FNote) FNote = std::make_unique<TPPCDataBase>();
    FNote->ToUnicodeBytes(sNote, FNote->flag);
  }
  // The note's text; empty when there is no note.
  std::u16string GetNote() const { return FNote ? FNote->GetUnicodeString() : std::u16string(); }

  // ---- label lists for the authoring side --------------------------------------
  static TextList GetLangList() { return NodeLangList(); }
  static TextList GetLicenseList() { return NodeLicenseList(); }
  static TextList GetUsrList() { return NodeUsrList(); }

  // ---- properties -------------------------------------------------------------
  NeedList& DataNeeds() { return FNeedList; }
  const NeedList& DataNeeds() const { return FNeedList; }
  Window& DataWindow() { return FWindow; }
  const Window& DataWindow() const { return FWindow; }
  TPPCUrl& DataUrl() { return FUrl; }
  const TPPCUrl& DataUrl() const { return FUrl; }
  TPPCStat& DataStat() { return FStat; }
  const TPPCStat& DataStat() const { return FStat; }
  IndexedBlockList& DataNums() { return FNumsList; }
  const IndexedBlockList& DataNums() const { return FNumsList; }

  // The node's key (position, round, number) in a node list.
  KeyField<uint8_t> Fn_Pos = 0;
  KeyField<uint8_t> Fn_Round = 0;
  KeyField<uint8_t> Fn_Num = 0;
  NeedList FNeedList;
  Window FWindow;
  TPPCUrl FUrl;
  TPPCStat FStat;
  IndexedBlockList FNumsList;
  std::unique_ptr<TPPCDataBase> FNote;  // none until read or set

 protected:
  void ParseKey(ReadStream& stream) {
    Fn_Pos = static_cast<uint8_t>(ReadNumber(stream, 1));
    Fn_Round = static_cast<uint8_t>(ReadNumber(stream, 1));
    Fn_Num = static_cast<uint8_t>(ReadNumber(stream, 1));
  }
  void SaveKey(WriteStream& stream) const {
    stream.WriteNumber(Fn_Pos, 1);
    stream.WriteNumber(Fn_Round, 1);
    stream.WriteNumber(Fn_Num, 1);
  }

  // The count, then each condition.
  void ParseNeeds(ReadStream& stream) {
    const uint32_t count = ReadNumber(stream, kNeedCountSize);
    for (uint32_t i = 0; i < count; ++i) {
      auto need = std::make_unique<TPPCNeed>();
      need->Parse(stream);
      FNeedList.push_back(std::move(need));
    }
  }
  // The count holds at most 255 conditions; only that many are written.
  void SaveNeeds(WriteStream& stream) const {
    const auto count = static_cast<uint32_t>(std::min<size_t>(FNeedList.size(), MaxForWidth(kNeedCountSize)));
    stream.WriteNumber(count, kNeedCountSize);
    for (uint32_t i = 0; i < count; ++i) FNeedList[i]->SaveToStream(stream);
  }

  // The window learns the node's flag before it reads itself.
  void ParseWindow(ReadStream& stream) {
    FWindow.Fn_Flag = static_cast<int32_t>(Flag());
    FWindow.Parse(stream);
  }

  void ParseNumsAndNote(ReadStream& stream) {
    ReadDataList(stream, FNumsList, kNumsList);
    FNote = ReadDataBase(stream, 0, kNoteLenSize);
  }
  // A node without a note is written with an empty one.
  void SaveNumsAndNote(WriteStream& stream) const {
    WriteDataList(stream, FNumsList, kNumsList);
    WriteDataBase(stream, FNote ? *FNote : TPPCDataBase(), 0, kNoteLenSize);
  }

  // Appends copies of the source's conditions and copies its URL and
  // statistics entries (what both kinds' Assign share).
  void AssignNeedsUrlStat(const TNodeBase& Source) {
    const size_t count = Source.FNeedList.size();
    for (size_t i = 0; i < count; ++i) {
      auto need = std::make_unique<TPPCNeed>();
      need->Assign(*Source.FNeedList[i]);
      FNeedList.push_back(std::move(need));
    }
    FUrl.Assign(Source.FUrl);
    FStat.Assign(Source.FStat);
  }
};

struct NodeFlag {
  template <class Node>
  uint32_t operator()(const Node& node) const { return node.Flag(); }
  template <class Node>
  void Watch(Node& node, KeyWatch* watch) const {
    node.Fn_Pos.Watch(watch);
    node.Fn_Round.Watch(watch);
    node.Fn_Num.Watch(watch);
  }
};

// Nodes in file order, reachable by key (first match), also after SetFlag.
template <class Node>
using NodeList = KeyedList<Node, NodeFlag>;

// Reads a 1-byte node count and that many nodes from `stream`.
template <class Node>
void ReadNodes(ReadStream& stream, NodeList<Node>& list) {
  const uint32_t count = stream.ReadNumber(1);
  for (uint32_t i = 0; i < count; ++i) {
    auto node = std::make_unique<Node>();
    node->Parse(stream);
    list.Append(std::move(node));
  }
}

// Writes the node count (1 byte, so at most 255 nodes) and that many nodes.
template <class Node>
void WriteNodes(WriteStream& stream, const NodeList<Node>& list) {
  const auto count = static_cast<uint32_t>(std::min<size_t>(list.size(), MaxForWidth(1)));
  stream.WriteNumber(count, 1);
  for (uint32_t i = 0; i < count; ++i) list[i].SaveToStream(stream);
}

// The first node with key `flag`; otherwise, with `isCreate`, a new empty
// node with that key, appended; otherwise null.
template <class Node>
Node* GetListedNode(NodeList<Node>& list, uint32_t flag, bool isCreate) {
  if (Node* found = list.Find(flag)) return found;
  if (!isCreate) return nullptr;
  auto node = std::make_unique<Node>();
  node->SetFlag(flag);
  return &list.Append(std::move(node));
}

}  // namespace zvxpp
