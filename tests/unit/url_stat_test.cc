/*
 * Exercises the URL and stat container blocks by parsing sample and hand-built bytes with
 * ParseFromBytes and writing them back with SavedBytes. UrlBlock keeps two lists: URLs looked up
 * by flag and types looked up by position. StatBlock keeps one list looked up by flag. The getters
 * return an existing entry or append a new one, the Del methods remove one entry, and Assign
 * appends deep copies. Other tests pin how truncated, malformed or overlong data degrades without
 * the parse failing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/stat_block.h"
#include "container/url_block.h"
#include "support/block_io.h"
#include "support/config_builder.h"
#include "support/sample_blocks.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;
using testing::ParseFromBytes;
using testing::SavedBytes;

// The write-backs of both blocks:
// BlockTableTest.EveryKindWritesBackExactlyTheBytesItParsed.
TEST(UrlBlockTest, ReadsTheDocumentedLayout) {
  auto url = ParseFromBytes<UrlBlock>(testing::SampleUrlBlock());

  ASSERT_EQ(url->UrlList().size(), 3u);
  EXPECT_EQ(url->UrlList()[0].GetString(), u"https://e.com/?usr=&ver=*");
  // GetDataBase searches the given list by flag, and the sample's entry for this flag carries 300
  // bytes of data.
  EXPECT_EQ(ConfigPart::GetDataBase(url->UrlList(), MakeFlag(255, 255, 255))->len(), 300u);
  EXPECT_EQ(url->GetUrl(MakeFlag(2, 1, 0)), &url->UrlList()[0]);  // first of the duplicates
  ASSERT_EQ(url->TypeList().size(), 2u);
  EXPECT_EQ(url->GetType(0, false)->GetString(), u"trial;buy");
  // Types are reached by position, so index 1 finds the second entry even though its flag is 0 and
  // its text is empty.
  EXPECT_EQ(url->GetType(1, false)->flag, 0u);
  EXPECT_EQ(url->GetType(1, false)->GetString(), u"");
}

TEST(UrlBlockTest, EmptyListsRoundTrip) {
  // Three zero bytes are an empty URL list followed by an empty type list. Parsing consumes
  // exactly these bytes, and saving gives them back byte for byte.
  const std::vector<uint8_t> bytes = {0, 0, 0};
  size_t consumed = 0;
  auto url = ParseFromBytes<UrlBlock>(bytes, &consumed);
  EXPECT_EQ(consumed, 3u);
  EXPECT_TRUE(url->UrlList().empty());
  EXPECT_TRUE(url->TypeList().empty());
  EXPECT_EQ(SavedBytes(*url), bytes);
}

TEST(StatBlockTest, ReadsTheDocumentedLayout) {
  auto stat = ParseFromBytes<StatBlock>(testing::SampleStatBlock());
  ASSERT_EQ(stat->StatList().size(), 2u);
  EXPECT_EQ(stat->GetStat(MakeFlag(0, 3, 1), false)->GetString(), u"stat=*&p=1");
  EXPECT_EQ(ConfigPart::GetDataBase(stat->StatList(), 7, 3, 9)->GetString(), u"Grüße");
}

TEST(StatBlockTest, TextLongerThanItsLengthFieldIsCutAndTheStreamStaysReadable) {
  StatBlock stat;
  stat.GetStat(1, true)->ToBytes(std::u16string(300, u'x'), 1);
  stat.GetStat(2, true)->ToBytes(u"next", 2);
  auto bytes = SavedBytes(stat);
  auto back = ParseFromBytes<StatBlock>(bytes);
  ASSERT_EQ(back->StatList().size(), 2u);
  // The length field holds at most 255, so the 300-character text comes back cut to 255. The
  // second entry still parses to "next", which shows the writer stored no more data than the
  // length it wrote.
  EXPECT_EQ(back->StatList()[0].len(), 255u);
  EXPECT_EQ(back->GetStat(2, false)->GetString(), u"next");
}

TEST(UrlBlockTest, TruncatedAndMalformedDataReadsAsUnsetWithoutFailing) {
  // The URL list announces three entries; the data ends inside the second.
  auto truncated = ByteBuilder()
                       .U16(3)
                       .Block(MakeFlag(1, 1, 1), 3, {'a', 0xC3, 0x28, 0xFF, 'b'}, 2)  // invalid UTF-8
                       .U24(MakeFlag(2, 2, 2))
                       .U16(6)
                       .Raw({'x', 'y'})
                       .bytes();
  auto url = ParseFromBytes<UrlBlock>(truncated);
  // The announced count is kept: three entries exist although the data ends inside the second.
  ASSERT_EQ(url->UrlList().size(), 3u);
  std::u16string text = url->UrlList()[0].GetString();
  EXPECT_EQ(text.front(), u'a');
  EXPECT_NE(text.find(u'\xFFFD'), std::u16string::npos);
  // The second entry announced six bytes but only two remain, and the missing four read as 0xFF.
  EXPECT_EQ(url->UrlList()[1].data, (std::vector<uint8_t>{'x', 'y', 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(url->UrlList()[2].len(), 0u);
  EXPECT_TRUE(url->TypeList().empty());

  auto stat = ParseFromBytes<StatBlock>(ByteBuilder().U8(5).bytes());  // count cut short
  // The count alone creates five unset entries.
  EXPECT_EQ(stat->StatList().size(), 5u);
}

TEST(UrlBlockTest, GetUrlAlwaysAnswersAndDelUrlRemovesTheFirst) {
  UrlBlock url;
  // GetUrl takes no create argument. An absent flag gets a new empty entry carrying that flag, and
  // asking again returns the same pointer instead of adding a second entry.
  Block* created = url.GetUrl(MakeFlag(3, 0, 0));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->len(), 0u);
  EXPECT_EQ(created->flag, MakeFlag(3, 0, 0));
  EXPECT_EQ(url.GetUrl(MakeFlag(3, 0, 0)), created);
  EXPECT_EQ(url.UrlList().size(), 1u);

  url.UrlList().Append(std::make_unique<Block>(4, MakeFlag(3, 0, 0)));
  // DelUrl removes only the first entry with a matching flag.
  url.DelUrl(MakeFlag(3, 0, 0));
  EXPECT_EQ(url.GetUrl(MakeFlag(3, 0, 0))->len(), 4u);  // the second one moved up
  url.DelUrl(MakeFlag(9, 9, 9));                          // absent: nothing happens
  EXPECT_EQ(url.UrlList().size(), 1u);
}

TEST(UrlBlockTest, TypeEntriesByPosition) {
  UrlBlock url;
  url.GetType(0, true)->ToBytes(u"a;b", 0);
  // Without create, an index past the end or a negative index gives null.
  EXPECT_EQ(url.GetType(1, false), nullptr);
  EXPECT_EQ(url.GetType(-1, false), nullptr);
  Block* appended = url.GetType(7, true);  // appended at the end, not at 7
  EXPECT_EQ(url.TypeList().size(), 2u);
  EXPECT_EQ(url.GetType(1, false), appended);
  EXPECT_EQ(appended->len(), 0u);

  // DelType ignores indexes outside the list, so both calls leave two entries.
  url.DelType(5);
  url.DelType(-1);
  EXPECT_EQ(url.TypeList().size(), 2u);
  url.DelType(0);
  ASSERT_EQ(url.TypeList().size(), 1u);
  EXPECT_EQ(url.GetType(0, false), appended);
}

TEST(UrlStatAssignTest, AppendsDeepCopies) {
  UrlBlock source;
  source.GetUrl(1)->ToBytes(u"one", 1);
  source.GetType(0, true)->ToBytes(u"t", 0);
  UrlBlock target;
  target.GetUrl(1)->ToBytes(u"kept", 1);
  // Assign appends copies after the target's own entries and removes nothing first.
  target.Assign(source);
  ASSERT_EQ(target.UrlList().size(), 2u);
  EXPECT_EQ(target.GetUrl(1)->GetString(), u"kept");  // nothing removed first
  EXPECT_EQ(target.UrlList()[1].GetString(), u"one");
  source.GetUrl(1)->ToBytes(u"changed", 1);
  // Changing the source afterwards leaves the target unchanged, so the appended entries are
  // separate copies.
  EXPECT_EQ(target.UrlList()[1].GetString(), u"one");
  EXPECT_EQ(target.GetType(0, false)->GetString(), u"t");

  target.Assign(target);  // appends a copy of itself
  // Self-assignment copies each list as it stood before appending: two URLs become four, and one
  // type becomes two.
  EXPECT_EQ(target.UrlList().size(), 4u);
  EXPECT_EQ(target.TypeList().size(), 2u);

  StatBlock stat;
  stat.GetStat(MakeFlag(1, 2, 3), true)->ToBytes(u"s", MakeFlag(1, 2, 3));
  StatBlock copy;
  copy.Assign(stat);
  copy.Assign(copy);
  ASSERT_EQ(copy.StatList().size(), 2u);
  // The copied entry is a different object from the source's entry but holds the same text.
  EXPECT_NE(copy.GetStat(MakeFlag(1, 2, 3), false), stat.GetStat(MakeFlag(1, 2, 3), false));
  EXPECT_EQ(copy.GetStat(MakeFlag(1, 2, 3), false)->GetString(), u"s");
}

TEST(StatBlockTest, GetStatCreatesOnlyWhenAskedAndDelStatRemoves) {
  StatBlock stat;
  EXPECT_EQ(stat.GetStat(5, false), nullptr);
  Block* created = stat.GetStat(5, true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->len(), 0u);
  EXPECT_EQ(stat.GetStat(5, false), created);
  stat.DelStat(5);
  EXPECT_EQ(stat.GetStat(5, false), nullptr);
  EXPECT_TRUE(stat.StatList().empty());
}

}  // namespace
}  // namespace zvxpp
