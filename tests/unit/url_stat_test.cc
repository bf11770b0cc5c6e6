#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/uPPCStat.h"
#include "container/uPPCUrl.h"
#include "support/block_io.h"
#include "support/config_builder.h"

namespace zvxpp {
namespace {

using testing::ByteBuilder;
using testing::ParseFromBytes;
using testing::SavedBytes;

std::vector<uint8_t> Utf8Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(UrlBlockTest, ReadsAndWritesTheDocumentedLayoutByteForByte) {
  const std::string long_url = "https://example.com/p?x=" + std::string(276, 'a');  // 300 bytes
  ASSERT_EQ(long_url.size(), 300u);
  auto bytes = ByteBuilder()
                   .U16(3)  // URL list: count 2, flag 3, len 2
                   .Block(MakeFlag(2, 1, 0), 3, Utf8Bytes("https://e.com/?usr=&ver=*"), 2)
                   .Block(MakeFlag(255, 255, 255), 3, Utf8Bytes(long_url), 2)
                   .Block(MakeFlag(2, 1, 0), 3, Utf8Bytes("duplicate"), 2)
                   .U8(2)  // type list: count 1, no flag, len 1
                   .Block(0, 0, Utf8Bytes("trial;buy"), 1)
                   .Block(0, 0, {}, 1)
                   .bytes();
  auto trailing = ByteBuilder().Raw(bytes).U8(0xEE).bytes();
  size_t consumed = 0;
  auto url = ParseFromBytes<TPPCUrl>(trailing, &consumed);
  EXPECT_EQ(consumed, bytes.size());

  ASSERT_EQ(url->UrlList().size(), 3u);
  EXPECT_EQ(url->UrlList()[0].GetString(), u"https://e.com/?usr=&ver=*");
  EXPECT_EQ(TPPCBase::GetDataBase(url->UrlList(), MakeFlag(255, 255, 255))->len(), 300u);
  EXPECT_EQ(url->GetUrl(MakeFlag(2, 1, 0)), &url->UrlList()[0]);  // first of the duplicates
  ASSERT_EQ(url->TypeList().size(), 2u);
  EXPECT_EQ(url->GetType(0, false)->GetString(), u"trial;buy");
  EXPECT_EQ(url->GetType(1, false)->flag, 0u);
  EXPECT_EQ(url->GetType(1, false)->GetString(), u"");

  EXPECT_EQ(SavedBytes(*url), bytes);
}

TEST(UrlBlockTest, EmptyListsRoundTrip) {
  const std::vector<uint8_t> bytes = {0, 0, 0};
  size_t consumed = 0;
  auto url = ParseFromBytes<TPPCUrl>(bytes, &consumed);
  EXPECT_EQ(consumed, 3u);
  EXPECT_TRUE(url->UrlList().empty());
  EXPECT_TRUE(url->TypeList().empty());
  EXPECT_EQ(SavedBytes(*url), bytes);
}

TEST(StatBlockTest, ReadsAndWritesTheDocumentedLayoutByteForByte) {
  auto bytes = ByteBuilder()
                   .U16(2)  // count 2, flag 3, len 1
                   .Block(MakeFlag(0, 3, 1), 3, Utf8Bytes("stat=*&p=1"), 1)
                   .Block(MakeFlag(255, 3, 255), 3, Utf8Bytes("Grüße"), 1)
                   .bytes();
  size_t consumed = 0;
  auto stat = ParseFromBytes<TPPCStat>(ByteBuilder().Raw(bytes).U8(0xEE).bytes(), &consumed);
  EXPECT_EQ(consumed, bytes.size());
  ASSERT_EQ(stat->StatList().size(), 2u);
  EXPECT_EQ(stat->GetStat(MakeFlag(0, 3, 1), false)->GetString(), u"stat=*&p=1");
  EXPECT_EQ(TPPCBase::GetDataBase(stat->StatList(), 7, 3, 9)->GetString(), u"Grüße");
  EXPECT_EQ(SavedBytes(*stat), bytes);
}

TEST(StatBlockTest, TextLongerThanItsLengthFieldIsCutAndTheStreamStaysReadable) {
  TPPCStat stat;
  stat.GetStat(1, true)->ToBytes(std::u16string(300, u'x'), 1);
  stat.GetStat(2, true)->ToBytes(u"next", 2);
  auto bytes = SavedBytes(stat);
  auto back = ParseFromBytes<TPPCStat>(bytes);
  ASSERT_EQ(back->StatList().size(), 2u);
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
  auto url = ParseFromBytes<TPPCUrl>(truncated);
  ASSERT_EQ(url->UrlList().size(), 3u);
  std::u16string text = url->UrlList()[0].GetString();
  EXPECT_EQ(text.front(), u'a');
  EXPECT_NE(text.find(u'\xFFFD'), std::u16string::npos);
  EXPECT_EQ(url->UrlList()[1].data, (std::vector<uint8_t>{'x', 'y', 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(url->UrlList()[2].len(), 0u);
  EXPECT_TRUE(url->TypeList().empty());

  auto stat = ParseFromBytes<TPPCStat>(ByteBuilder().U8(5).bytes());  // count cut short
  EXPECT_EQ(stat->StatList().size(), 5u);
}

TEST(UrlBlockTest, GetUrlAlwaysAnswersAndDelUrlRemovesTheFirst) {
  TPPCUrl url;
  TPPCDataBase* created = url.GetUrl(MakeFlag(3, 0, 0));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->len(), 0u);
  EXPECT_EQ(created->flag, MakeFlag(3, 0, 0));
  EXPECT_EQ(url.GetUrl(MakeFlag(3, 0, 0)), created);
  EXPECT_EQ(url.UrlList().size(), 1u);

  url.UrlList().Append(std::make_unique<TPPCDataBase>(4, MakeFlag(3, 0, 0)));
  url.DelUrl(MakeFlag(3, 0, 0));
  EXPECT_EQ(url.GetUrl(MakeFlag(3, 0, 0))->len(), 4u);  // the second one moved up
  url.DelUrl(MakeFlag(9, 9, 9));                          // absent: nothing happens
  EXPECT_EQ(url.UrlList().size(), 1u);
}

TEST(UrlBlockTest, TypeEntriesByPosition) {
  TPPCUrl url;
  url.GetType(0, true)->ToBytes(u"a;b", 0);
  EXPECT_EQ(url.GetType(1, false), nullptr);
  EXPECT_EQ(url.GetType(-1, false), nullptr);
  TPPCDataBase* appended = url.GetType(7, true);  // appended at the end, not at 7
  EXPECT_EQ(url.TypeList().size(), 2u);
  EXPECT_EQ(url.GetType(1, false), appended);
  EXPECT_EQ(appended->len(), 0u);

  url.DelType(5);
  url.DelType(-1);
  EXPECT_EQ(url.TypeList().size(), 2u);
  url.DelType(0);
  ASSERT_EQ(url.TypeList().size(), 1u);
  EXPECT_EQ(url.GetType(0, false), appended);
}

TEST(UrlStatAssignTest, AppendsDeepCopies) {
  TPPCUrl source;
  source.GetUrl(1)->ToBytes(u"one", 1);
  source.GetType(0, true)->ToBytes(u"t", 0);
  TPPCUrl target;
  target.GetUrl(1)->ToBytes(u"kept", 1);
  target.Assign(source);
  ASSERT_EQ(target.UrlList().size(), 2u);
  EXPECT_EQ(target.GetUrl(1)->GetString(), u"kept");  // nothing removed first
  EXPECT_EQ(target.UrlList()[1].GetString(), u"one");
  source.GetUrl(1)->ToBytes(u"changed", 1);
  EXPECT_EQ(target.UrlList()[1].GetString(), u"one");
  EXPECT_EQ(target.GetType(0, false)->GetString(), u"t");

  target.Assign(target);  // appends a copy of itself
  EXPECT_EQ(target.UrlList().size(), 4u);
  EXPECT_EQ(target.TypeList().size(), 2u);

  TPPCStat stat;
  stat.GetStat(MakeFlag(1, 2, 3), true)->ToBytes(u"s", MakeFlag(1, 2, 3));
  TPPCStat copy;
  copy.Assign(stat);
  copy.Assign(copy);
  ASSERT_EQ(copy.StatList().size(), 2u);
  EXPECT_NE(copy.GetStat(MakeFlag(1, 2, 3), false), stat.GetStat(MakeFlag(1, 2, 3), false));
  EXPECT_EQ(copy.GetStat(MakeFlag(1, 2, 3), false)->GetString(), u"s");
}

TEST(StatBlockTest, GetStatCreatesOnlyWhenAskedAndDelStatRemoves) {
  TPPCStat stat;
  EXPECT_EQ(stat.GetStat(5, false), nullptr);
  TPPCDataBase* created = stat.GetStat(5, true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->len(), 0u);
  EXPECT_EQ(stat.GetStat(5, false), created);
  stat.DelStat(5);
  EXPECT_EQ(stat.GetStat(5, false), nullptr);
  EXPECT_TRUE(stat.StatList().empty());
}

}  // namespace
}  // namespace zvxpp
