/*
 * Tests the configuration container that ParseConfig builds from a whole file: PM nodes, an HD
 * section, an image store and a run list. It covers node lookup, creation and removal by key, the
 * keyed lists beneath them, and SaveToStream's placement of sizes and positions. It also checks
 * how the parser holds up against a failed checksum, truncation and inflated counts. Input files
 * come from BuildWholeConfig over a fixture, and results are compared field by field through the
 * same fixture. The last test loads from disk through OpenConfigFile and HdEngine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "container/config.h"
#include "engine/hd_engine.h"
#include "support/config_builder.h"
#include "support/config_view.h"
#include "support/fake_os.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

using testing::BuildWholeConfig;
using testing::ByteBuilder;
using testing::ConfigFixture;
using testing::HdNodeFixture;
using testing::PmNodeFixture;

TEST(ContainerTest, TheWholeFileParsesToWhatItDescribes) {
  for (bool earlier : {false, true}) {
    ConfigFixture fixture = testing::SampleConfigFixture();
    // The earlier-revision marker makes the parser read windows without timers. The fixture's
    // timers are therefore dropped before comparing, though the bytes were written with them.
    if (earlier) fixture.marker = "11111111-2222-3333-4444-555555555555";  // windows without timers
    auto config = ParseConfig(BuildWholeConfig(fixture));
    ASSERT_TRUE(config->IsChecked());
    // IsEarlierRevision takes no argument, so it reports what the most recent parse found.
    EXPECT_EQ(IsEarlierRevision(), earlier);
    if (earlier) fixture.pm_nodes[0].window.timers.clear();
    SCOPED_TRACE(earlier ? "earlier revision" : "current revision");
    testing::ExpectConfigMatches(*config, fixture);
    EXPECT_EQ(config->HdPromData().DataID(), 1);
    EXPECT_EQ(config->DataImgs().GetCount(), 2);
  }
}

// Parsed objects keep nothing of the bytes they were read from: once those
// are gone, children created on every kind of parsed object parse from data
// of their own (under ASan a child that reached back to the load's input
// would read freed memory here).
TEST(ContainerTest, ChildrenCreatedAfterLoadingParseFromTheirOwnData) {
  const ConfigFixture sample = testing::SampleConfigFixture();
  std::unique_ptr<Config> config;
  {
    const std::vector<uint8_t> bytes = BuildWholeConfig(sample);
    // The input vector is destroyed at the end of this block, so every later parse below runs
    // after the load's bytes are freed.
    config = ParseConfig(bytes);
  }
  ASSERT_TRUE(config->IsChecked());
  ASSERT_EQ(config->DataNode().size(), 1u);
  ASSERT_EQ(config->HdPromData().DataNode().size(), 2u);

  // Parses `object` from what `write` lays out and checks it used all of it.
  auto parse = [](auto& object, auto write) {
    ByteBuilder out;
    write(out);
    const std::vector<uint8_t> data = out.bytes();
    ReadStream stream(data);
    object.Parse(stream);
    // AtEnd makes sure the new child consumed exactly what was written for it, no more and no
    // less.
    EXPECT_TRUE(stream.AtEnd());
  };
  const testing::NeedFixture need = sample.pm_nodes[0].needs[0];
  const testing::TextBlockFixture text = sample.pm_nodes[0].window.custom_texts[0].second[0];
  const testing::TimerFixture timer = sample.pm_nodes[0].window.timers[0].second[0];
  // A key unused by the sample, so the new custom-text and timer groups cannot merge with existing
  // ones.
  const uint32_t new_key = MakeFlag(9, 9, 9, 9);

  PmNode& pm = config->DataNode()[0];
  // Asking for the index equal to the current count with create set appends a new need at the end.
  parse(*pm.GetNeed(pm.DataNeeds().size(), true), [&](ByteBuilder& out) { testing::WriteNeed(out, need); });
  EXPECT_EQ(testing::ToFixture(*pm.DataNeeds().back()), need);
  auto& custom = *pm.DataWindow().GetCustomTextData(new_key, true);
  custom.push_back(std::make_unique<TextBlock>(false));
  parse(*custom.back(), [&](ByteBuilder& out) { testing::WriteTextBlock(out, text, false); });
  EXPECT_EQ(testing::ToFixture(*custom.back()), text);
  auto& timers = *pm.DataWindow().GetTimerData(new_key, true);
  timers.push_back(std::make_unique<Timer>());
  parse(*timers.back(), [&](ByteBuilder& out) { testing::WriteTimer(out, timer); });
  EXPECT_EQ(testing::ToFixture(*timers.back()), timer);

  for (HdNode* hd : {&config->HdPromData().DataNode()[0], &config->HdPromData().DataNode()[1]}) {
    parse(*hd->GetNeed(hd->DataNeeds().size(), true), [&](ByteBuilder& out) { testing::WriteNeed(out, need); });
    EXPECT_EQ(testing::ToFixture(*hd->DataNeeds().back()), need);
    // Append returns the new group, and its value is the TextBlock to parse into.
    TextBlock& font = hd->DataWindow().title_font_list_.Append(std::make_unique<FlagGroup<TextBlock>>(new_key, false)).value;
    parse(font, [&](ByteBuilder& out) { testing::WriteTextBlock(out, text, false); });
    EXPECT_EQ(testing::ToFixture(font), text);
  }

  // New nodes on the parsed container and its HD section.
  PmNodeFixture pm_fixture = sample.pm_nodes[0];
  // Renumbering gives the copied node a fresh key (4, 1, 7). Creation then cannot return the
  // sample's own node, and the later lookup without create must find the new one.
  pm_fixture.num = 7;
  parse(*config->GetNode(4, 1, 7, true), [&](ByteBuilder& out) { testing::WritePmNode(out, pm_fixture, true); });
  EXPECT_EQ(testing::ToFixture(*config->GetNode(4, 1, 7, false)), pm_fixture);
  HdNodeFixture hd_fixture = sample.hd->nodes[1];
  hd_fixture.num = 7;
  parse(*config->HdPromData().GetNode(3, 1, 7, true), [&](ByteBuilder& out) { testing::WriteHdNode(out, hd_fixture); });
  EXPECT_EQ(testing::ToFixture(*config->HdPromData().GetNode(3, 1, 7, false)), hd_fixture);
}

// Below 100 trailing bytes the HD section is not read at all: its marker stays 0 and its data id
// stays 0. At exactly 100 the marker is read but the numbers after it are missing. At 105 the five
// extra bytes supply the data id (1) and the four-byte section_end_.
TEST(ContainerTest, HdSectionNeedsAtLeast100BytesAfterTheRunList) {
  for (size_t after : {0u, 99u, 100u, 105u}) {
    ConfigFixture fixture;
    fixture.run_list = {{1, {1, 2, 3}}};
    fixture.trailing.assign(after, 0x01);  // 0x01 everywhere: data id 1, section_end_ 0x01010101
    auto config = ParseConfig(BuildWholeConfig(fixture));
    ASSERT_TRUE(config->IsChecked());
    EXPECT_EQ(config->RunList().size(), 1u);
    const HdSection& hd = config->HdPromData();
    SCOPED_TRACE(after);
    if (after < 100) {
      EXPECT_EQ(hd.DataID(), 0);
      EXPECT_EQ(hd.marker_[0], 0);
      continue;
    }
    EXPECT_EQ(hd.marker_[0], 0x01);
    EXPECT_EQ(hd.DataID(), after > 100 ? 1 : 0) << "missing numbers read as 0";
    EXPECT_EQ(hd.section_end_, after == 105 ? 0x01010101u : 0u);
    EXPECT_TRUE(hd.DataNode().empty());
  }
}

// Two PM nodes share key (4, 1, 0), and lookups return the first in file order. The HD section
// keeps its own list, so the same key finds a different node there.
TEST(ContainerTest, NodesAreFoundByKeyFirstInFileOrder) {
  ConfigFixture fixture;
  PmNodeFixture a, b;
  a.pos = b.pos = 4;
  a.round = b.round = 1;
  a.note = ByteBuilder().Utf16(u"first").bytes();
  b.note = ByteBuilder().Utf16(u"second").bytes();
  fixture.pm_nodes = {a, b};
  fixture.hd.emplace();
  HdNodeFixture h;
  h.pos = 4;
  h.round = 1;
  h.note = ByteBuilder().Utf16(u"hd").bytes();
  fixture.hd->nodes = {h};
  auto config = ParseConfig(BuildWholeConfig(fixture));

  const uint32_t key = MakeFlag(4, 1, 0);
  ASSERT_NE(config->GetNode(key, false), nullptr);
  EXPECT_EQ(config->GetNode(4, 1, 0, false)->GetNote(), u"first");
  EXPECT_EQ(config->HdPromData().GetNode(key, false)->GetNote(), u"hd") << "the same key in another section";
  EXPECT_EQ(config->GetNode(MakeFlag(4, 1, 1), false), nullptr);
  EXPECT_EQ(config->HdPromData().GetNode(2, 0, 0, false), nullptr);

  // DelNode removes only the first match, so the second node then answers to the key. A third call
  // finds nothing and changes nothing.
  config->DelNode(key);
  EXPECT_EQ(config->GetNode(key, false)->GetNote(), u"second");
  config->DelNode(key);
  config->DelNode(key);  // nothing left: nothing happens
  EXPECT_TRUE(config->DataNode().empty());
  config->HdPromData().DelNode(key);
  EXPECT_TRUE(config->HdPromData().DataNode().empty());
}

// An empty input still yields a usable container. Creating a node stamps its key both on the node
// and on its window's node_flag_. A second create call returns the same pointer instead of adding
// a duplicate.
TEST(ContainerTest, GetNodeCreatesAnEmptyNodeWithTheKey) {
  auto config = ParseConfig({});
  PmNode* pm = config->GetNode(4, 2, 3, true);
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->Flag(), MakeFlag(4, 2, 3));
  EXPECT_EQ(pm->DataWindow().node_flag_, static_cast<int32_t>(MakeFlag(4, 2, 3)));
  EXPECT_EQ(config->GetNode(MakeFlag(4, 2, 3), true), pm);
  EXPECT_EQ(config->DataNode().size(), 1u);
  HdNode* hd = config->HdPromData().GetNode(MakeFlag(8, 0, 1), true);
  ASSERT_NE(hd, nullptr);
  EXPECT_EQ(hd->Pos(), 8);
  EXPECT_EQ(hd->Num(), 1);
  EXPECT_EQ(config->HdPromData().DataNode().size(), 1u);
}

// A list keeps one item in place and moves to a heap block from the second
// on: order, first-match lookups, removals and moves must not depend on
// which, and items never move when the list grows.
TEST(KeyedListTest, BehavesAlikeHeldInPlaceOrInItsHeapBlock) {
  // Checks order, and that Find gives the first item with each key from 0 to 5, or nullptr where
  // none has it. Key 5 is never used by the first loop.
  auto expect_same = [](const KeyedBlockList& list, const std::vector<uint32_t>& keys) {
    ASSERT_EQ(list.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(list[i].flag, keys[i]) << "at " << i;
    for (uint32_t key = 0; key < 6; ++key) {
      auto first = std::find(keys.begin(), keys.end(), key);
      const Block* expected = first == keys.end() ? nullptr : &list[static_cast<size_t>(first - keys.begin())];
      EXPECT_EQ(list.Find(key), expected) << "key " << key;
    }
  };
  // Counts 0 to 2 cross the point where the list leaves its in-place slot, while 16 and 40
  // exercise larger heap blocks.
  for (uint32_t count : {0u, 1u, 2u, 3u, 16u, 40u}) {
    SCOPED_TRACE(std::to_string(count) + " items");
    KeyedBlockList list;
    std::vector<uint32_t> keys;
    const Block* first_item = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      Block& item = list.Append(std::make_unique<Block>(1, i % 5));
      if (i == 0) first_item = &item;
      keys.push_back(i % 5);
    }
    if (count > 0) {
      // The first item keeps its address after the list has grown past it.
      EXPECT_EQ(&list[0], first_item);
    }
    expect_same(list, keys);

    // Key 2 first appears at i == 2, so RemoveFirst(2) can succeed only when there are more than
    // two items.
    EXPECT_EQ(list.RemoveFirst(2), count > 2);
    if (count > 2) keys.erase(std::find(keys.begin(), keys.end(), 2u));
    if (!keys.empty()) {
      list.RemoveAt(0);
      keys.erase(keys.begin());
    }
    expect_same(list, keys);

    KeyedBlockList moved(std::move(list));
    // The moved-from list is left empty and can still be appended to, as the next lines do.
    EXPECT_TRUE(list.empty());
    expect_same(moved, keys);
    list.Append(std::make_unique<Block>(1, 5));
    moved = std::move(list);
    expect_same(moved, {5});
    moved.clear();
    expect_same(moved, {});
  }
}

// A listed item whose key changes answers to its new key and no longer to
// its old one, whether its list is scanned (15 items) or indexed (16).
TEST(KeyedListTest, LookupsFollowKeysThatChangeWhileListed) {
  // Changing a key through SetFlag, or by writing round_ directly, must redirect lookups with no
  // call on the list itself.
  for (uint32_t count : {15u, 16u}) {
    SCOPED_TRACE(std::to_string(count) + " items");
    Config config;
    for (uint32_t i = 0; i < count; ++i) {
      config.GetNode(4, 1, i, true);
      config.HdPromData().GetNode(2, 1, i, true);
    }
    PmNode* renamed = config.GetNode(4, 1, 3, false);
    renamed->SetFlag(MakeFlag(4, 2, 3));
    EXPECT_EQ(config.GetNode(4, 1, 3, false), nullptr);
    EXPECT_EQ(config.GetNode(4, 2, 3, false), renamed);
    HdNode* moved = config.HdPromData().GetNode(2, 1, 5, false);
    moved->round_ = 9;
    EXPECT_EQ(config.HdPromData().GetNode(2, 1, 5, false), nullptr);
    EXPECT_EQ(config.HdPromData().GetNode(2, 9, 5, false), moved);
    // Deleting by the new key removes the moved node, which proves the list sees that key.
    config.HdPromData().DelNode(MakeFlag(2, 9, 5));
    EXPECT_EQ(config.HdPromData().DataNode().size(), count - 1);

    // Four different ways an entry's key can change. After each, GetDataBase must find the entry
    // only under its new key 1000.
    struct Rename {
      const char* how;
      std::function<void(Block&, uint32_t)> to;
    } renames[] = {
        {"ToBytes", [](Block& b, uint32_t flag) { b.ToBytes(u"https://example.com", flag); }},
        {"ToUnicodeBytes", [](Block& b, uint32_t flag) { b.ToUnicodeBytes(u"text", flag); }},
        {"flag", [](Block& b, uint32_t flag) { b.flag = flag; }},
        {"Assign", [](Block& b, uint32_t flag) { b.Assign(Block(2, flag)); }},
    };
    for (const Rename& rename : renames) {
      SCOPED_TRACE(rename.how);
      UrlBlock url;
      // GetUrl(i) creates entries with keys 0 to count-1, giving a list just below or at the
      // indexed size.
      for (uint32_t i = 0; i < count; ++i) url.GetUrl(i);
      Block* entry = url.GetUrl(7);
      rename.to(*entry, 1000);
      EXPECT_EQ(ConfigPart::GetDataBase(url.UrlList(), 7), nullptr);
      EXPECT_EQ(ConfigPart::GetDataBase(url.UrlList(), 1000), entry);
      url.DelUrl(1000);
      EXPECT_EQ(url.UrlList().size(), count - 1);
      EXPECT_EQ(ConfigPart::GetDataBase(url.UrlList(), 1000), nullptr);
    }
  }
}

TEST(ContainerTest, SaveToStreamPlacesSizeHdPositionAndNextPosition) {
  auto config = ParseConfig(BuildWholeConfig(testing::SampleConfigFixture()));
  WriteStream out;
  config->SaveToStream(out);
  const std::vector<uint8_t>& bytes = out.Bytes();
  ASSERT_GT(bytes.size(), 200u);

  // SaveToStream fills in the header while writing, so the HD position is read from the header
  // after the save.
  const uint32_t hd_position = static_cast<uint32_t>(config->header_.hd_position_);
  EXPECT_EQ(config->header_.file_size_, bytes.size());
  EXPECT_EQ(config->HdPromData().section_end_, bytes.size());
  // The 36 characters at the recorded HD position are the HD section's marker text.
  const std::string marker(bytes.begin() + hd_position, bytes.begin() + hd_position + 36);
  EXPECT_EQ(marker, "ACFF9BD7-36BA-4D09-67E7-8109BB5A9C9A");

  // A reparse of the saved bytes must agree with the header, the section end and the data id,
  // which shows the written positions are self-consistent.
  auto reparsed = ParseConfig(bytes);
  ASSERT_TRUE(reparsed->IsChecked());
  EXPECT_EQ(reparsed->header_.file_size_, bytes.size());
  EXPECT_EQ(static_cast<uint32_t>(reparsed->header_.hd_position_), hd_position);
  EXPECT_EQ(reparsed->HdPromData().DataID(), 1);
  EXPECT_EQ(reparsed->HdPromData().section_end_, bytes.size());
  EXPECT_EQ(reparsed->FormatMarker(), u"9c02ec63-6bed-40a8-b782-603d46484666");
}

TEST(ContainerTest, AFailedCheckReadsNoSection) {
  ConfigFixture fixture = testing::SampleConfigFixture();
  // A wrong checksum fails the check, and nothing after the header is read: no images, nodes, run
  // list or HD nodes.
  fixture.header.sum = 1;
  auto config = ParseConfig(BuildWholeConfig(fixture));
  EXPECT_FALSE(config->IsChecked());
  EXPECT_EQ(config->DataImgs().GetCount(), 0);
  EXPECT_TRUE(config->DataNode().empty());
  EXPECT_TRUE(config->RunList().empty());
  EXPECT_TRUE(config->HdPromData().DataNode().empty());
}

// Every prefix of a full configuration, its header made to agree with the
// cut, parses without fault, and nothing it keeps exceeds the file by more
// than the one block a reader may complete past the end.
TEST(ContainerTest, EveryTruncationParsesWithinBounds) {
  std::vector<uint8_t> full = BuildWholeConfig(testing::SampleConfigFixture());
  for (size_t n = 56; n <= full.size(); ++n) {
    std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    // Writes n over the first four bytes, least significant byte first, so the stated file size
    // matches the cut. For example, n = 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) prefix[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
    auto config = ParseConfig(prefix);
    ASSERT_TRUE(config->IsChecked()) << n;
    // The sample holds one PM node and two HD nodes, so no prefix may produce more.
    EXPECT_LE(config->DataNode().size(), 1u);
    EXPECT_LE(config->HdPromData().DataNode().size(), 2u);
  }
}

TEST(ContainerTest, StatedCountsAndLengthsTheDataCannotSupplyStayBounded) {
  // An image announcing 3 x 4 GiB with no bytes behind it.
  ByteBuilder image;
  // An image count of 1, a zero field, then three lengths of 0xFFFFFFFF with nothing after them.
  image.U16(1).U32(0).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
  auto config = ParseConfig(testing::BuildConfigFile(image.bytes()));
  ASSERT_TRUE(config->IsChecked());
  ASSERT_EQ(config->DataImgs().GetCount(), 1);
  // The kept buffer may not exceed 1 << 17 = 131072 bytes, far below the announced size.
  EXPECT_LE(config->DataImgs().GetImage(0)->data.size(), size_t{1} << 17);

  // 255 PM nodes announced, the first with 255 needs, its check list
  // announcing 255 entries, the first of 65,535 bytes; then the data ends.
  ByteBuilder nodes;
  // The bytes announce 255 nodes, 255 needs on the first node and a 255-entry check list. The
  // first check-list entry claims 0xFFFF bytes but is followed by only ten 0x41 bytes.
  nodes.U16(0).U8(255).U8(4).U8(0).U8(0).U8(255).U8(0).U8(0).U32(0);
  nodes.Fill(61, 0xFF).U32(0).U32(0).U8(0).U8(255).U8(1).U16(0xFFFF).Fill(10, 0x41);
  config = ParseConfig(testing::BuildConfigFile(nodes.bytes()));
  ASSERT_TRUE(config->IsChecked());
  ASSERT_EQ(config->DataNode().size(), 255u);
  const Condition& need = *config->DataNode()[0].DataNeeds()[0];
  ASSERT_EQ(need.CheckList().size(), 255u);
  EXPECT_EQ(need.CheckList()[0]->len(), 0xFFFFu) << "a 2-byte length is honoured, padded with 0xFF";
  EXPECT_EQ(need.CheckList()[0]->GetByte(9), 0x41);
  EXPECT_EQ(need.CheckList()[0]->GetByte(10), 0xFF);
  // The counts themselves are honoured; entries past the data's end are created empty.
  EXPECT_EQ(need.CheckList()[1]->len(), 0u) << "past the end, lengths read as 0";
  EXPECT_EQ(config->DataNode()[0].DataNeeds().size(), 255u);
}

// OpenConfigFile reads the file written to disk and yields the same configuration as the fixture.
// HdEngine starts with no section, and after LoadConfig its hd_section_ points into the HD section
// of its own config_.
TEST(ContainerTest, OpenConfigFileYieldsTheWholeConfigurationAndTheHdEngineKeepsItsSection) {
  testing::TempDir dir;
  const auto path = dir.path() / "popconfig.upt";
  ConfigFixture fixture = testing::SampleConfigFixture();
  testing::WriteFileBytes(path, BuildWholeConfig(fixture));

  auto config = OpenConfigFile(testing::ToLibraryPath(path));
  testing::ExpectConfigMatches(*config, fixture);

  HdEngine engine;
  EXPECT_EQ(engine.hd_section_, nullptr);
  ASSERT_TRUE(engine.LoadConfig(testing::ToLibraryPath(path)));
  ASSERT_NE(engine.config_, nullptr);
  EXPECT_EQ(engine.hd_section_, &engine.config_->HdPromData());
  EXPECT_EQ(engine.hd_section_->DataNode().size(), 2u);
}

}  // namespace
}  // namespace zvxpp
