// HD content the host interface cannot reach: the banner type, images whose
// stated size disagrees with the bytes held, and the URL parameter edits.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/hd_engine.h"
#include "engine/url_parameters.h"
#include "support/config_builder.h"

namespace zvxpp {
namespace {

using testing::ConfigFixture;
using testing::HdNodeFixture;
using testing::HdSectionFixture;

const uint32_t kAny = MakeFlag(255, 255, 255, 0);

// An engine holding `config` with its banner slot on the first HD node.
std::unique_ptr<HdEngine> EngineWithBanner(const ConfigFixture& config) {
  auto engine = std::make_unique<HdEngine>();
  engine->config_ = ParseConfig(testing::BuildWholeConfig(config));
  engine->hd_section_ = &engine->config_->HdPromData();
  if (!engine->hd_section_->DataNode().empty()) engine->banner_node_ = &engine->hd_section_->DataNode()[0];
  return engine;
}

ConfigFixture OneBanner(testing::BlockListFixture banner_type, testing::BlockListFixture bg = {}) {
  ConfigFixture config;
  config.images = {{0, {1, 2, 3, 4, 5, 6, 7, 8}, std::string(32, 'a'), u"a.png"}};
  HdNodeFixture node;
  node.pos = 3;
  node.round = 1;
  node.num = 1;
  node.window.banner_type = std::move(banner_type);
  node.window.bg_img = std::move(bg);
  config.hd = HdSectionFixture{};
  config.hd->nodes = {node};
  return config;
}

TEST(HdBannerTypeTest, ValueFollowsTheEntryLength) {
  const std::vector<std::pair<std::vector<uint8_t>, int32_t>> cases = {
      {{}, 0}, {{7}, 7}, {{1, 2}, 513}, {{1, 2, 3}, 513}, {{0xFF, 0xFF}, 65535}};
  for (const auto& [entry, expected] : cases) {
    auto engine = EngineWithBanner(OneBanner({{kAny, entry}}));
    EXPECT_EQ(engine->GetBannerType(0), expected) << "entry of " << entry.size() << " bytes";
  }
  auto without_entry = EngineWithBanner(OneBanner({{MakeFlag(3, 255, 255, 0), {5}}}));
  EXPECT_EQ(without_entry->GetBannerType(0), 0);
  without_entry->banner_node_ = nullptr;
  EXPECT_EQ(without_entry->GetBannerType(0), 0);
}

TEST(HdImageTest, LengthNeverExceedsTheBytesHeld) {
  auto engine = EngineWithBanner(OneBanner({}, {{kAny, {0, 0}}}));
  Image& image = *engine->config_->DataImgs().ImageList()[0];
  const auto held = static_cast<int32_t>(image.data.size());  // image, digest and name bytes
  struct Case {
    uint32_t ldata;
    std::optional<int32_t> len;  // none: no image
  };
  const std::vector<Case> cases = {
      {8, 8},
      {3, 3},
      {1000, held},  // more than the store holds: never past its buffer
      {0x7FFFFFFFu, held},
      {0x80000000u, std::nullopt},  // would be negative in the host's field
      {0xFFFFFFFFu, std::nullopt},
  };
  for (const Case& c : cases) {
    image.ldata = c.ldata;
    HdBannerInfo info;
    engine->GetBanner(info, 0);
    SCOPED_TRACE(c.ldata);
    if (c.len) {
      EXPECT_EQ(info.len_bg, *c.len);
      EXPECT_EQ(info.img_bg, image.data.data());
    } else {
      EXPECT_EQ(info.len_bg, 0);
      EXPECT_EQ(info.img_bg, nullptr);
    }
  }
}

// Names longer than a file can hold arrive from configurations built in memory.
TEST(HdFontTest, LongNamesAreCutToTheBuffer) {
  auto engine = EngineWithBanner(OneBanner({}));
  TextBlock& button = engine->banner_node_->DataWindow().button_font_;
  for (size_t length : {size_t{258}, size_t{259}, size_t{260}, size_t{1000}}) {
    button.GetFontNameData(MakeFlag(255, 255, 255), true)->ToUnicodeBytes(std::u16string(length, u'W'),
                                                                         MakeFlag(255, 255, 255));
    HdFontInfo info;
    ASSERT_TRUE(engine->GetFont(info, 0, 2, 0));
    EXPECT_EQ(info.font_name, engine->font_name_.data());
    EXPECT_EQ(std::u16string(info.font_name), std::u16string(std::min<size_t>(length, 259), u'W'));
    EXPECT_EQ(engine->font_name_.back(), u'\0');
  }
}

TEST(UrlParameterTest, FirstOccurrenceAfterTheStartIsFilled) {
  struct Case {
    std::u16string url, parameter, value, expected;
  };
  const std::vector<Case> cases = {
      {u"http://a/?x=1&usr=&ver=", u"&usr=", u"2", u"http://a/?x=1&usr=2&ver="},
      {u"http://a/?x=1&USR=old", u"&usr=", u"2", u"http://a/?x=1&usr=2old"},
      {u"&usr=&x=1&usr=", u"&usr=", u"2", u"&usr=&x=1&usr="},  // the first occurrence is at the start
      {u"http://a/?x=1", u"&usr=", u"2", u"http://a/?x=1"},
      {u"http://a/?&type=&type=", u"&type=", u"", u"http://a/?&type=&type="},
  };
  for (const Case& c : cases) EXPECT_EQ(FillUrlParameter(c.url, c.parameter, c.value), c.expected);
  EXPECT_EQ(ReplaceStars(u"a*b**", u"kal"), u"akalbkalkal");
  EXPECT_EQ(ReplaceStars(u"a*b**", u""), u"ab");
}

}  // namespace
}  // namespace zvxpp
