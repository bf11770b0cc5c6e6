// Properties every kind of container object shares, one table each: what a
// new object writes, that every truncation of a full one reads cleanly, and
// that a parsed object writes back exactly the bytes it read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "container/hd_node.h"
#include "container/image_store.h"
#include "container/node.h"
#include "container/stat_block.h"
#include "support/block_io.h"
#include "support/config_builder.h"
#include "support/sample_blocks.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;

struct Kind {
  const char* name;
  // What a new, empty object of the kind writes.
  std::function<std::vector<uint8_t>()> saved_empty;
  // The layout of an empty object, written by the fixture builder.
  std::function<void(ByteBuilder&)> write_empty;
  size_t empty_size;
  // The layout of a full object (the sample configuration's parts).
  std::function<void(ByteBuilder&)> write_full;
  // Parses `bytes` as this kind; answers how many bytes the parse read.
  std::function<size_t(const std::vector<uint8_t>&)> parse;
};

// A node fixture with the key of a new node (0, 0, 0).
template <class Fixture>
Fixture EmptyNode() {
  Fixture node;
  node.pos = 0;
  return node;
}

template <class T, class... Args>
size_t ParsedSize(const std::vector<uint8_t>& bytes, Args... args) {
  ReadStream stream(bytes);
  T object(args...);
  object.Parse(stream);
  return stream.Position();
}

std::vector<Kind> Kinds() {
  const testing::ConfigFixture sample = testing::SampleConfigFixture();
  const testing::PmNodeFixture pm = sample.pm_nodes[0];
  const testing::HdNodeFixture hd = sample.hd->nodes[1];
  return {
      {"text block", [] { return testing::SavedBytes(TextBlock(false)); },
       [](ByteBuilder& out) { testing::WriteTextBlock(out, {}, false); }, 12,
       [pm](ByteBuilder& out) { testing::WriteTextBlock(out, pm.window.btn_text, false); },
       [](const std::vector<uint8_t>& b) { return ParsedSize<TextBlock>(b, false); }},
      {"text block with underline list", [] { return testing::SavedBytes(TextBlock(true)); },
       [](ByteBuilder& out) { testing::WriteTextBlock(out, {}, true); }, 14,
       [pm](ByteBuilder& out) { testing::WriteTextBlock(out, pm.window.buy_text, true); },
       [](const std::vector<uint8_t>& b) { return ParsedSize<TextBlock>(b, true); }},
      {"condition", [] { return testing::SavedBytes(Condition()); },
       [](ByteBuilder& out) { testing::WriteNeed(out, {}); }, 85,
       [pm](ByteBuilder& out) { testing::WriteNeed(out, pm.needs[0]); }, ParsedSize<Condition>},
      {"PM window", [] { return testing::SavedBytes(PmWindow()); },
       [](ByteBuilder& out) { testing::WritePmWindow(out, {}, true); }, 26,
       [pm](ByteBuilder& out) { testing::WritePmWindow(out, pm.window, true); }, ParsedSize<PmWindow>},
      {"HD window", [] { return testing::SavedBytes(HdWindow()); },
       [](ByteBuilder& out) { testing::WriteHdWindow(out, {}); }, 70,
       [hd](ByteBuilder& out) { testing::WriteHdWindow(out, hd.window); }, ParsedSize<HdWindow>},
      {"URL block", [] { return testing::SavedBytes(UrlBlock()); },
       [](ByteBuilder& out) { testing::WriteUrl(out, {}); }, 3,
       [pm](ByteBuilder& out) { testing::WriteUrl(out, pm.url); }, ParsedSize<UrlBlock>},
      {"PM node", [] { return testing::SavedBytes(PmNode()); },
       [](ByteBuilder& out) { testing::WritePmNode(out, EmptyNode<testing::PmNodeFixture>(), true); }, 3 + 1 + 26 + 3 + 2 + 1 + 2,
       [pm](ByteBuilder& out) { testing::WritePmNode(out, pm, true); }, ParsedSize<PmNode>},
      {"HD node", [] { return testing::SavedBytes(HdNode()); },
       [](ByteBuilder& out) { testing::WriteHdNode(out, EmptyNode<testing::HdNodeFixture>()); }, 3 + 4 + 1 + 3 + 2 + 70 + 1 + 2,
       [hd](ByteBuilder& out) { testing::WriteHdNode(out, hd); }, ParsedSize<HdNode>},
  };
}

TEST(BlockTableTest, NewObjectsWriteTheDocumentedEmptyLayout) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    ByteBuilder layout;
    kind.write_empty(layout);
    EXPECT_EQ(layout.size(), kind.empty_size);
    EXPECT_EQ(kind.saved_empty(), layout.bytes());
  }
}

// Every proper prefix of a full object parses without error and reads
// exactly the bytes it was given.
TEST(BlockTableTest, EveryTruncationReadsCleanly) {
  for (const Kind& kind : Kinds()) {
    ByteBuilder out;
    kind.write_full(out);
    const std::vector<uint8_t> full = out.bytes();
    ASSERT_EQ(kind.parse(full), full.size()) << kind.name;
    for (size_t cut = 0; cut < full.size(); ++cut) {
      SCOPED_TRACE(std::string(kind.name) + " cut at " + std::to_string(cut));
      EXPECT_EQ(kind.parse(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))),
                cut);
    }
  }
}

// Each kind's sample with something in every field; the tests of each kind
// check what the parse reads from it.
TEST(BlockTableTest, EveryKindWritesBackExactlyTheBytesItParsed) {
  auto bytes_of = [](const auto& write) {
    ByteBuilder out;
    write(out);
    return out.bytes();
  };
  // A text longer than 255 bytes shows the 2-byte length of the text list.
  const std::vector<uint8_t> long_text = ByteBuilder().Utf16(std::u16string(200, u'\u00e9')).bytes();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<testing::WriteBack(const std::vector<uint8_t>&)> parse_and_write_back;
  } rows[] = {
      {"PM window", bytes_of([](ByteBuilder& out) { testing::WritePmWindow(out, testing::FullPmWindow(), true); }),
       [](const auto& b) { return testing::ParseAndWriteBack<PmWindow>(b); }},
      {"HD window", bytes_of([](ByteBuilder& out) { testing::WriteHdWindow(out, testing::FullHdWindow()); }),
       [](const auto& b) { return testing::ParseAndWriteBack<HdWindow>(b); }},
      {"text block", testing::HandWrittenTextBlock(false, long_text).bytes(),
       [](const auto& b) { return testing::ParseAndWriteBack<TextBlock>(b, false); }},
      {"text block with underline list", testing::HandWrittenTextBlock(true, long_text).bytes(),
       [](const auto& b) { return testing::ParseAndWriteBack<TextBlock>(b, true); }},
      {"URL block", testing::SampleUrlBlock(), [](const auto& b) { return testing::ParseAndWriteBack<UrlBlock>(b); }},
      {"stat block", testing::SampleStatBlock(),
       [](const auto& b) { return testing::ParseAndWriteBack<StatBlock>(b); }},
      {"image store", testing::SampleImageStore(),
       [](const auto& b) { return testing::ParseAndWriteBack<ImageStore>(b); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const testing::WriteBack back = row.parse_and_write_back(row.bytes);
    EXPECT_EQ(back.consumed, row.bytes.size()) << "the parse reads exactly the object's bytes";
    EXPECT_EQ(back.saved, row.bytes);
  }
}

}  // namespace
}  // namespace zvxpp
