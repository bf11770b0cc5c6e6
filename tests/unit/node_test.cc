/*
 * Round-trips PmNode and HdNode through their byte layout and checks what is built on a node. That
 * covers the packed key and its copy in the window, the need and number blocks reached by index,
 * the UTF-16 note, the fixed label lists, and what Assign copies. Parsing must consume exactly the
 * bytes written, and saving must reproduce them. Assign copies different parts for the two node
 * kinds, depending on the positions of the source and the receiver.
 */
#include <gtest/gtest.h>

#include "container/hd_node.h"
#include "container/config.h"
#include "container/node.h"
#include "support/block_io.h"
#include "support/config_builder.h"
#include "support/config_view.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;
using testing::HdNodeFixture;
using testing::PmNodeFixture;
using testing::ToFixture;

using testing::SavedBytes;

template <class Node>
std::unique_ptr<Node> ParsedNode(const std::vector<uint8_t>& bytes) {
  // Expects parsing to stop exactly at the end of the bytes, so a field read too few or too many
  // times fails here.
  size_t consumed = 0;
  auto node = testing::ParseFromBytes<Node>(bytes, &consumed);
  EXPECT_EQ(consumed, bytes.size()) << "the node ends where its bytes end";
  return node;
}

TEST(NodeTest, PmNodeReadsAndWritesItsDocumentedLayout) {
  PmNodeFixture fixture = testing::SampleConfigFixture().pm_nodes[0];
  ByteBuilder bytes;
  testing::WritePmNode(bytes, fixture, /*with_timers=*/true);

  auto node = ParsedNode<PmNode>(bytes.bytes());
  EXPECT_EQ(ToFixture(*node), fixture);
  EXPECT_EQ(node->Flag(), MakeFlag(4, 1, 2));
  EXPECT_EQ(node->DataWindow().node_flag_, static_cast<int32_t>(MakeFlag(4, 1, 2))) << "set before the window parses";
  EXPECT_EQ(node->GetNote(), u"PM note");
  EXPECT_EQ(SavedBytes(*node), bytes.bytes());
}

TEST(NodeTest, HdNodeReadsAndWritesItsDocumentedLayout) {
  const testing::ConfigFixture sample = testing::SampleConfigFixture();
  for (const HdNodeFixture& base : sample.hd->nodes) {
    HdNodeFixture fixture = base;
    fixture.close_type = 0xFFFFFFFE;  // 4 bytes, read as an unsigned value
    ByteBuilder bytes;
    testing::WriteHdNode(bytes, fixture);

    auto node = ParsedNode<HdNode>(bytes.bytes());
    EXPECT_EQ(ToFixture(*node), fixture);
    EXPECT_EQ(node->CloseType(), 0xFFFFFFFE);
    // The window keeps the key as a signed 32-bit value, hence the cast.
    EXPECT_EQ(node->DataWindow().node_flag_, static_cast<int32_t>(node->Flag()));
    EXPECT_EQ(SavedBytes(*node), bytes.bytes());
  }
}

TEST(NodeTest, FlagSetsTheKeyAndTheWindowFlag) {
  PmNode pm;
  pm.SetFlag(MakeFlag(4, 1, 2));
  EXPECT_EQ(pm.Pos(), 4);
  EXPECT_EQ(pm.Round(), 1);
  EXPECT_EQ(pm.Num(), 2);
  // MakeFlag(4, 1, 2) is 262402, which equals 4 × 65536 + 1 × 256 + 2.
  EXPECT_EQ(pm.Flag(), 262402u);
  EXPECT_EQ(pm.DataWindow().node_flag_, 262402);
  HdNode hd;
  hd.SetFlag(MakeFlag(8, 0, 3));
  EXPECT_EQ(hd.Pos(), 8);
  EXPECT_EQ(hd.Num(), 3);
  EXPECT_EQ(hd.DataWindow().node_flag_, static_cast<int32_t>(MakeFlag(8, 0, 3)));
}

TEST(NodeTest, NeedsAndNumberBlocksByIndex) {
  PmNode node;
  // With create false, an absent index gives null and nothing is created.
  EXPECT_EQ(node.GetNeed(0, false), nullptr);
  Condition* first = node.GetNeed(5, true);  // appended at the end, not at 5
  ASSERT_NE(first, nullptr);
  // -1 is out of range like 5, so it also appends, as the second need.
  Condition* second = node.GetNeed(-1, true);
  EXPECT_EQ(node.DataNeeds().size(), 2u);
  EXPECT_EQ(node.GetNeed(0, false), first);
  EXPECT_EQ(node.GetNeed(1, true), second) << "an existing index is answered, not created";
  // Indexes 2 and -1 are out of range, so deleting them changes nothing.
  node.DelNeed(2);
  node.DelNeed(-1);
  EXPECT_EQ(node.DataNeeds().size(), 2u);
  node.DelNeed(0);
  // Deleting index 0 shifts the rest down, so the second need now answers index 0.
  EXPECT_EQ(node.GetNeed(0, false), second);

  EXPECT_EQ(node.GetNums(2, false), nullptr);
  // A created number block has flag 0 and no data, and it is appended as index 0 although 2 was
  // asked for.
  Block* nums = node.GetNums(2, true);
  ASSERT_NE(nums, nullptr);
  EXPECT_EQ(nums->flag, 0u);
  EXPECT_EQ(nums->len(), 0u);
  EXPECT_EQ(node.DataNums().size(), 1u);
  node.DelNums(1);
  EXPECT_EQ(node.DataNums().size(), 1u);
  node.DelNums(0);
  EXPECT_TRUE(node.DataNums().empty());
}

TEST(NodeTest, NoteIsUtf16AndAMissingNoteIsWrittenEmpty) {
  HdNode node;
  EXPECT_EQ(node.GetNote(), u"");
  // A node without a note still saves a note field ending in two zero bytes. Parsing it back gives
  // a note object holding empty text.
  auto saved = SavedBytes(node);
  ASSERT_GE(saved.size(), 2u);
  EXPECT_EQ(saved[saved.size() - 2], 0);
  EXPECT_EQ(saved[saved.size() - 1], 0);
  auto parsed = ParsedNode<HdNode>(saved);
  ASSERT_NE(parsed->note_, nullptr);
  EXPECT_EQ(parsed->GetNote(), u"");

  node.SetNote(u"Grüße \U0001F600");
  // The text is six single UTF-16 units plus an emoji that takes a surrogate pair: 8 units, or 16
  // bytes, with no terminator stored.
  EXPECT_EQ(node.note_->len(), 2u * 8);
  EXPECT_EQ(node.GetNote(), u"Grüße \U0001F600");
  EXPECT_EQ(ParsedNode<HdNode>(SavedBytes(node))->GetNote(), u"Grüße \U0001F600");
}

TEST(NodeTest, LabelLists) {
  auto langs = PmNode::GetLangList();
  ASSERT_EQ(langs.size(), 12u);
  EXPECT_EQ(langs[0], u"All");
  EXPECT_EQ(langs[1], u"en");
  EXPECT_EQ(langs[6], u"jp");
  EXPECT_EQ(langs[11], u"ar");
  auto licenses = HdNode::GetLicenseList();
  ASSERT_EQ(licenses.size(), 19u);
  EXPECT_EQ(licenses[0], u"All");
  EXPECT_EQ(HdNode::GetUsrList(), (TextList{u"All", u"0", u"1", u"2", u"3"}));
}

// A source node with one of each part that Assign may copy.
template <class Node>
std::unique_ptr<Node> AssignSource(uint32_t pos) {
  auto node = std::make_unique<Node>();
  node->SetFlag(MakeFlag(pos, 0, 0));
  // The need carries language 7, so the copied need can be told apart from the receiver's own
  // empty one.
  node->GetNeed(0, true)->languages_ = 7;
  node->DataUrl().GetUrl(MakeFlag(255, 255, 255))->ToBytes(u"https://example.com", MakeFlag(255, 255, 255));
  node->DataStat().GetStat(MakeFlag(255, 255, 255), true)->ToBytes(u"stat", MakeFlag(255, 255, 255));
  node->GetNums(0, true)->data = {9};
  node->DataWindow().GetBgImgData(MakeFlag(255, 255, 255, 0), true);
  return node;
}

TEST(NodeTest, PmAssignCopiesNumbersOnlyIntoANodeWithAPosition) {
  // With position 0 the number blocks are not copied, and with 4 they are; everything else is
  // checked the same way for both.
  for (uint32_t pos : {0u, 4u}) {
    auto source = AssignSource<PmNode>(4);
    PmNode node;
    node.SetFlag(MakeFlag(pos, 1, 1));
    // The receiver's own need comes first, so the copied need is expected at index 1.
    node.GetNeed(0, true);
    node.Assign(*source);
    EXPECT_EQ(node.Flag(), MakeFlag(pos, 1, 1)) << "the key is not copied";
    ASSERT_EQ(node.DataNeeds().size(), 2u);
    EXPECT_EQ(node.DataNeeds()[1]->Lang(), 7u);
    EXPECT_NE(node.DataNeeds()[1].get(), source->DataNeeds()[0].get());
    EXPECT_EQ(node.DataUrl().UrlList().size(), 1u);
    EXPECT_EQ(node.DataStat().StatList().size(), 1u);
    EXPECT_EQ(node.DataWindow().background_image_list_.size(), 1u) << "the window is always copied";
    EXPECT_EQ(node.DataNums().size(), pos != 0 ? 1u : 0u) << "position " << pos;
  }
}

TEST(NodeTest, HdAssignCopiesTheWindowForTheSamePositionAndNumbersIntoPosition3) {
  struct Case {
    uint32_t source_pos, own_pos;
    bool window, nums;
  } cases[] = {{2, 2, true, false}, {3, 3, true, true}, {2, 3, false, true}, {3, 8, false, false}};
  // As the cases show, the window is copied only when both positions match. Number blocks are
  // copied only when the receiving position is 3, whatever the source position.
  for (const auto& c : cases) {
    auto source = AssignSource<HdNode>(c.source_pos);
    source->close_type_ = 2;
    HdNode node;
    node.SetFlag(MakeFlag(c.own_pos, 0, 0));
    node.Assign(*source);
    SCOPED_TRACE(::testing::Message() << c.source_pos << " -> " << c.own_pos);
    // Close type, needs, URLs and stats are copied in every case.
    EXPECT_EQ(node.CloseType(), 2);
    EXPECT_EQ(node.DataNeeds().size(), 1u);
    EXPECT_EQ(node.DataUrl().UrlList().size(), 1u);
    EXPECT_EQ(node.DataStat().StatList().size(), 1u);
    EXPECT_EQ(node.DataWindow().background_image_list_.size(), c.window ? 1u : 0u);
    EXPECT_EQ(node.DataNums().size(), c.nums ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zvxpp
