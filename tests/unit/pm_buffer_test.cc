// The PM engine's scratch buffer: growth in whole blocks, content kept,
// requests outside its limits refused with a log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "container/config.h"
#include "engine/pm_engine.h"
#include "support/config_builder.h"
#include "support/log_capture.h"

namespace zvxpp {
namespace {

TEST(PmBufferTest, GrowsInBlocksAndKeepsItsContent) {
  PmEngine engine;
  ASSERT_TRUE(engine.GetBuffer(100));
  EXPECT_EQ(engine.buffer_length_, 512);
  ASSERT_EQ(engine.buffer_.size(), 512u);
  EXPECT_TRUE(std::all_of(engine.buffer_.begin(), engine.buffer_.end(), [](uint8_t b) { return b == 0; }));

  std::fill(engine.buffer_.begin(), engine.buffer_.end(), uint8_t{7});
  ASSERT_TRUE(engine.GetBuffer(512));  // a request equal to the length grows it
  EXPECT_EQ(engine.buffer_length_, 1024);
  ASSERT_EQ(engine.buffer_.size(), 1024u);
  EXPECT_EQ(std::count(engine.buffer_.begin(), engine.buffer_.end(), uint8_t{7}), 512);
  EXPECT_EQ(engine.buffer_[512], 0);

  ASSERT_TRUE(engine.GetBuffer(300));
  EXPECT_EQ(engine.buffer_length_, 1024);
  ASSERT_TRUE(engine.GetBuffer(4096));
  EXPECT_EQ(engine.buffer_length_, 4608);

  engine.FreeBuffer();
  EXPECT_EQ(engine.buffer_length_, 0);
  EXPECT_TRUE(engine.buffer_.empty());
}

TEST(PmBufferTest, RequestsOutsideTheLimitsAreRefused) {
  testing::LogCapture log;
  PmEngine engine;
  ASSERT_TRUE(engine.GetBuffer(10));
  EXPECT_FALSE(engine.GetBuffer(0));
  EXPECT_FALSE(engine.GetBuffer(-5));
  EXPECT_FALSE(engine.GetBuffer(4097));
  engine.buffer_block_size_ = 0;
  EXPECT_FALSE(engine.GetBuffer(600));
  EXPECT_EQ(engine.buffer_length_, 512);

  const std::u16string where = u" (ProductPromotion\\HdPromConfig\\uPMPromParse)";
  const std::u16string p = u"[(PM)ZVXPP.dll] --- [Error!] TPMPromParse.GetBuffer ";
  const std::vector<std::u16string> expected = {
      p + u"<= 0" + where,
      p + u"<= 0" + where,
      p + u"> 4096" + where,
      p + u"Fn_BlockSize <= 0" + where,
  };
  std::vector<std::u16string> lines = log.Lines();
  std::erase_if(lines, [](const std::u16string& line) { return line.find(u"GetBuffer") == std::u16string::npos; });
  EXPECT_EQ(lines, expected);
}

// A stated image length the store does not hold is cut to the bytes held;
// one of 2^31 or more would be negative in the host's field: no image.
TEST(PmImageTest, LengthNeverExceedsTheBytesHeld) {
  PmEngine engine;
  engine.config_ = ParseConfig(testing::BuildWholeConfig(testing::SampleConfigFixture()));
  ASSERT_TRUE(engine.config_);
  engine.chosen_node_ = engine.config_->GetNode(4, 1, 2, false);
  ASSERT_NE(engine.chosen_node_, nullptr);
  Image& image = *engine.config_->DataImgs().ImageList()[0];
  const auto held = static_cast<int32_t>(image.data.size());  // image, digest and name bytes
  struct Case {
    uint32_t ldata;
    std::optional<int32_t> len;  // none: no image
  };
  const Case cases[] = {{3, 3}, {1000, held}, {0x7FFFFFFFu, held}, {0x80000000u, std::nullopt},
                        {0xFFFFFFFFu, std::nullopt}};
  constexpr int32_t kBackground = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ldata);
    image.ldata = c.ldata;
    PmImageInfo info;
    const bool found = engine.GetImage(info, 0, kBackground);
    EXPECT_EQ(found, c.len.has_value());
    if (c.len) {
      EXPECT_EQ(info.length, *c.len);
      EXPECT_EQ(info.data, image.data.data());
    }
  }
}

}  // namespace
}  // namespace zvxpp
