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
#include "container/block.h"
#include "container/condition.h"
#include "container/stat_block.h"
#include "container/url_block.h"

namespace zvxpp {

using NeedList = std::vector<std::unique_ptr<Condition>>;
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
class NodeBase : public ConfigPart {
 public:
  // Widths of the parts shared by both kinds.
  static constexpr int kNeedCountSize = 1;
  static constexpr ListShape kNumsList{1, 1, 2};
  static constexpr int kNoteLenSize = 2;

  // Key 0, 0, 0; no conditions, number blocks or note; empty window, URL and
  // statistics blocks.
  NodeBase() = default;

  // ---- key ------------------------------------------------------------------
  // position x 65536 + round x 256 + number.
  uint32_t Flag() const { return MakeFlag(position_, round_, number_); }
  // Takes position, round and number from the flag's three bytes and gives
  // the window the flag.
  void SetFlag(uint32_t flag) {
    uint32_t pos = 0, round = 0, num = 0;
    SplitFlag(flag, pos, round, num);
    position_ = static_cast<uint8_t>(pos);
    round_ = static_cast<uint8_t>(round);
    number_ = static_cast<uint8_t>(num);
    window_.node_flag_ = static_cast<int32_t>(flag);
  }
  uint8_t Pos() const { return position_; }
  uint8_t Round() const { return round_; }
  uint8_t Num() const { return number_; }

  // ---- conditions ---------------------------------------------------------------
  // The condition at `nIndex`; otherwise, with `isCreate`, a new one appended
  // at the end (whatever `nIndex` was); otherwise null. Owned by the node.
  Condition* GetNeed(int64_t index, bool create) {
    if (index >= 0 && static_cast<uint64_t>(index) < conditions_.size()) {
      return conditions_[static_cast<size_t>(index)].get();
    }
    if (!create) return nullptr;
    conditions_.push_back(std::make_unique<Condition>());
    return conditions_.back().get();
  }
  // Removes the condition at `nIndex`; an index outside the list changes nothing.
  void DelNeed(int64_t index) {
    if (index >= 0 && static_cast<uint64_t>(index) < conditions_.size()) {
      conditions_.erase(conditions_.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }

  // ---- number blocks ------------------------------------------------------------
  // The block at `nIndex`; otherwise, with `isCreate`, a new empty block
  // (flag 0, length 0) appended at the end; otherwise null.
  Block* GetNums(int64_t index, bool create) { return GetIndexData(numbers_, index, create, 0); }
  void DelNums(int64_t index) {
    if (index >= 0 && static_cast<uint64_t>(index) < numbers_.size()) {
      numbers_.erase(numbers_.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }

  // ---- note -----------------------------------------------------------------
  // Stores `sNote` as UTF-16LE, creating the note block when there is none.
  void SetNote(std::u16string_view note) {
    if (!note_) note_ = std::make_unique<Block>();
    note_->ToUnicodeBytes(note, note_->flag);
  }
  // The note's text; empty when there is no note.
  std::u16string GetNote() const { return note_ ? note_->GetUnicodeString() : std::u16string(); }

  // ---- label lists for the authoring side --------------------------------------
  static TextList GetLangList() { return NodeLangList(); }
  static TextList GetLicenseList() { return NodeLicenseList(); }
  static TextList GetUsrList() { return NodeUsrList(); }

  // ---- properties -------------------------------------------------------------
  NeedList& DataNeeds() { return conditions_; }
  const NeedList& DataNeeds() const { return conditions_; }
  Window& DataWindow() { return window_; }
  const Window& DataWindow() const { return window_; }
  UrlBlock& DataUrl() { return url_; }
  const UrlBlock& DataUrl() const { return url_; }
  StatBlock& DataStat() { return stat_; }
  const StatBlock& DataStat() const { return stat_; }
  IndexedBlockList& DataNums() { return numbers_; }
  const IndexedBlockList& DataNums() const { return numbers_; }

  // The node's key (position, round, number) in a node list.
  KeyField<uint8_t> position_ = 0;
  KeyField<uint8_t> round_ = 0;
  KeyField<uint8_t> number_ = 0;
  NeedList conditions_;
  Window window_;
  UrlBlock url_;
  StatBlock stat_;
  IndexedBlockList numbers_;
  std::unique_ptr<Block> note_;  // none until read or set

 protected:
  void ParseKey(ReadStream& stream) {
    position_ = static_cast<uint8_t>(ReadNumber(stream, 1));
    round_ = static_cast<uint8_t>(ReadNumber(stream, 1));
    number_ = static_cast<uint8_t>(ReadNumber(stream, 1));
  }
  void SaveKey(WriteStream& stream) const {
    stream.WriteNumber(position_, 1);
    stream.WriteNumber(round_, 1);
    stream.WriteNumber(number_, 1);
  }

  // The count, then each condition.
  void ParseNeeds(ReadStream& stream) {
    const uint32_t count = ReadNumber(stream, kNeedCountSize);
    for (uint32_t i = 0; i < count; ++i) {
      auto need = std::make_unique<Condition>();
      need->Parse(stream);
      conditions_.push_back(std::move(need));
    }
  }
  // The count holds at most 255 conditions; only that many are written.
  void SaveNeeds(WriteStream& stream) const {
    const auto count = static_cast<uint32_t>(std::min<size_t>(conditions_.size(), MaxForWidth(kNeedCountSize)));
    stream.WriteNumber(count, kNeedCountSize);
    for (uint32_t i = 0; i < count; ++i) conditions_[i]->SaveToStream(stream);
  }

  // The window learns the node's flag before it reads itself.
  void ParseWindow(ReadStream& stream) {
    window_.node_flag_ = static_cast<int32_t>(Flag());
    window_.Parse(stream);
  }

  void ParseNumsAndNote(ReadStream& stream) {
    ReadDataList(stream, numbers_, kNumsList);
    note_ = ReadDataBase(stream, 0, kNoteLenSize);
  }
  // A node without a note is written with an empty one.
  void SaveNumsAndNote(WriteStream& stream) const {
    WriteDataList(stream, numbers_, kNumsList);
    WriteDataBase(stream, note_ ? *note_ : Block(), 0, kNoteLenSize);
  }

  // Appends copies of the source's conditions and copies its URL and
  // statistics entries (what both kinds' Assign share).
  void AssignNeedsUrlStat(const NodeBase& source) {
    const size_t count = source.conditions_.size();
    for (size_t i = 0; i < count; ++i) {
      auto need = std::make_unique<Condition>();
      need->Assign(*source.conditions_[i]);
      conditions_.push_back(std::move(need));
    }
    url_.Assign(source.url_);
    stat_.Assign(source.stat_);
  }
};

struct NodeFlag {
  template <class Node>
  uint32_t operator()(const Node& node) const { return node.Flag(); }
  template <class Node>
  void Watch(Node& node, KeyWatch* watch) const {
    node.position_.Watch(watch);
    node.round_.Watch(watch);
    node.number_.Watch(watch);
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
Node* GetListedNode(NodeList<Node>& list, uint32_t flag, bool create) {
  if (Node* found = list.Find(flag)) return found;
  if (!create) return nullptr;
  auto node = std::make_unique<Node>();
  node->SetFlag(flag);
  return &list.Append(std::move(node));
}

}  // namespace zvxpp
