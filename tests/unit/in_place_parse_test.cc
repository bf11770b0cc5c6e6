// Parsing a configuration in place: blocks and images are views into the
// file buffer, which the container keeps; changes and copies own their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "container/block_bytes.h"
#include "container/config.h"
#include "support/config_builder.h"
#include "support/config_view.h"

namespace zvxpp {
namespace {

using testing::BuildWholeConfig;
using testing::SampleConfigFixture;
using testing::ToFixture;

// True only when a non-empty part lies wholly within whole's bytes. An empty span never counts, so
// it cannot pass for a view.
bool Inside(std::span<const uint8_t> part, std::span<const uint8_t> whole) {
  return !part.empty() && part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Serializes the whole configuration and returns the written bytes.
std::vector<uint8_t> Save(Config& config) {
  WriteStream out;
  config.SaveToStream(out);
  return out.Release();
}

TEST(BlockBytesTest, ChangesOfAViewMatchAVectorAndLeaveTheViewedBytesAlone) {
  const struct {
    const char* name;
    std::function<void(BlockBytes&)> change;
    std::function<void(std::vector<uint8_t>&)> expected;
  } cases[] = {
      {"write one byte", [](BlockBytes& b) { b[1] = 9; }, [](std::vector<uint8_t>& v) { v[1] = 9; }},
      {"grow", [](BlockBytes& b) { b.resize(6, 0xFF); }, [](std::vector<uint8_t>& v) { v.resize(6, 0xFF); }},
      {"shrink", [](BlockBytes& b) { b.resize(2); }, [](std::vector<uint8_t>& v) { v.resize(2); }},
      {"shrink then write", [](BlockBytes& b) { b.resize(1); b[0] = 7; },
       [](std::vector<uint8_t>& v) { v.resize(1); v[0] = 7; }},
      {"append", [](BlockBytes& b) { for (uint8_t i = 0; i < 40; ++i) b.push_back(i); },
       [](std::vector<uint8_t>& v) { for (uint8_t i = 0; i < 40; ++i) v.push_back(i); }},
      {"insert in the middle", [](BlockBytes& b) { const uint8_t x[] = {8, 8}; b.insert(b.begin() + 1, x, x + 2); },
       [](std::vector<uint8_t>& v) { v.insert(v.begin() + 1, {8, 8}); }},
      {"assign", [](BlockBytes& b) { b.assign(3, 0xAB); }, [](std::vector<uint8_t>& v) { v.assign(3, 0xAB); }},
      {"clear", [](BlockBytes& b) { b.clear(); }, [](std::vector<uint8_t>& v) { v.clear(); }},
      {"copy then change the copy", [](BlockBytes& b) { BlockBytes c = b; c[0] = 1; b = c; },
       [](std::vector<uint8_t>& v) { v[0] = 1; }},
  };
  // Each case changes a view of the buffer and makes the same change to a vector copy. The results
  // must match, while the viewed bytes stay {1, 2, 3, 4}.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> buffer = {1, 2, 3, 4};
    BlockBytes bytes = BlockBytes::View(buffer);
    ASSERT_TRUE(bytes.IsView());
    std::vector<uint8_t> expected = buffer;
    c.change(bytes);
    c.expected(expected);
    EXPECT_EQ(bytes.ToVector(), expected);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4}));
    // A BlockBytes that still reports being a view must still point at the buffer it was made
    // over.
    EXPECT_FALSE(bytes.IsView() && bytes.data() != buffer.data()) << "a view stays on its bytes";
  }
}

TEST(InPlaceParseTest, BlocksAndImagesReferIntoTheBufferThatTheContainerKeeps) {
  const std::vector<uint8_t> file = BuildWholeConfig(SampleConfigFixture());
  auto buffer = MakeFileBuffer(file);
  // Watches the buffer's lifetime without holding a share of it.
  const std::weak_ptr<const os::FileBytes> watch = buffer;
  auto config = ParseConfigInPlace(buffer);
  ASSERT_TRUE(config->IsChecked());
  const Image* image = config->DataImgs().GetImage(0);
  ASSERT_NE(image, nullptr);
  // Image bytes and a URL block's data both point into the file buffer rather than into copies.
  EXPECT_TRUE(Inside(image->GetImageBytes(), *buffer));
  const Block* url = config->DataNode()[0].DataUrl().UrlList().begin()->get();
  EXPECT_TRUE(Inside(url->data.span(), *buffer));

  buffer.reset();  // the caller lets go: the container still reads its bytes
  EXPECT_FALSE(watch.expired());
  // Contents read through the views equal those of a copying parse of the same file.
  const testing::ConfigFixture read = ToFixture(*config);
  const testing::ConfigFixture copied = ToFixture(*ParseConfig(file));
  EXPECT_EQ(read.images, copied.images);
  EXPECT_EQ(read.pm_nodes, copied.pm_nodes);
  EXPECT_EQ(read.hd->nodes, copied.hd->nodes);
  // Saving writes as many bytes as the file held.
  EXPECT_EQ(Save(*config).size(), file.size());

  config.reset();  // freeing the container frees the buffer
  EXPECT_TRUE(watch.expired());
}

TEST(InPlaceParseTest, AChangedOrCopiedBlockOwnsItsBytes) {
  const std::vector<uint8_t> file = BuildWholeConfig(SampleConfigFixture());
  auto buffer = MakeFileBuffer(file);
  auto config = ParseConfigInPlace(buffer);
  Block& url = *config->DataNode()[0].DataUrl().UrlList().begin()->get();
  const std::u16string original = url.GetString();
  ASSERT_FALSE(original.empty());

  // Copying a viewing block gives a block that owns its bytes.
  Block copy = url;
  EXPECT_FALSE(copy.data.IsView());
  // Writing one byte at offset 0 turns the block's view into owned bytes.
  url.WriteBytes(reinterpret_cast<const uint8_t*>("X"), 1, 0);
  EXPECT_FALSE(url.data.IsView());
  EXPECT_TRUE(std::ranges::equal(*buffer, file)) << "the file buffer never changes";
  EXPECT_EQ(url.GetString(), u"X" + original.substr(1));

  // The change survives saving and parsing again.
  auto reparsed = ParseConfig(Save(*config));
  EXPECT_EQ(reparsed->DataNode()[0].DataUrl().UrlList().begin()->get()->GetString(), url.GetString());

  config.reset();
  buffer.reset();
  EXPECT_EQ(copy.GetString(), original) << "a copy outlives the container it came from";
}

TEST(InPlaceParseTest, ParsedBlocksCanBeRemovedReplacedAndMovedOutAsCopies) {
  auto config = ParseConfig(BuildWholeConfig(SampleConfigFixture()));
  KeyedBlockList& urls = config->DataNode()[0].DataUrl().UrlList();
  ASSERT_FALSE(urls.empty());
  const uint32_t flag = urls[0].flag;
  auto kept = std::make_unique<Block>(urls[0]);  // a heap copy of a parsed block
  const size_t count = urls.size();
  // The block of that flag is removed, leaving one fewer in the list.
  ConfigPart::DelFlagData(urls, flag);
  EXPECT_EQ(urls.size(), count - 1);
  // GetFlagData still yields a block for the removed flag, and ToBytes fills it. After save and
  // reparse it is found under that flag.
  ConfigPart::GetFlagData(urls, flag, true, 0)->ToBytes(u"https://example.com/new", flag);

  auto reparsed = ParseConfig(Save(*config));
  // The container goes before kept is read, since the heap copy depends on nothing in it.
  config.reset();
  EXPECT_EQ(ConfigPart::GetDataBase(reparsed->DataNode()[0].DataUrl().UrlList(), flag)->GetString(),
            u"https://example.com/new");
  EXPECT_FALSE(kept->GetString().empty());
}

TEST(InPlaceParseTest, BlocksCutShortByTheEndOfTheBufferAreCopiedAndPadded) {
  auto buffer = MakeFileBuffer(std::vector<uint8_t>{3, 0, 'a', 'b'});
  ReadStream stream(buffer);
  // The block comes out three bytes long although only 'a' and 'b' follow. It is padded with 0xFF
  // and so cannot be a view.
  auto block = ConfigPart::ReadDataBase(stream, 0, 2);
  EXPECT_FALSE(block->data.IsView());
  EXPECT_EQ(block->data, (std::vector<uint8_t>{'a', 'b', 0xFF}));
}

}  // namespace
}  // namespace zvxpp
