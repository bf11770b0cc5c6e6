/*
 * Round-trip tests for the configuration container. A ConfigFixture describes a configuration,
 * BuildWholeConfig turns it into file bytes, ParseConfig reads them, SaveToStream writes them
 * back, and ToFixture flattens a Config so that two configurations compare field by field. The
 * writer draws header bytes 4 to 15 at random, so whole-file comparisons zero those bytes first.
 * Variants supplies the shapes under test: empty, an empty HD section, one of everything, many
 * nodes and images, and an earlier revision.
 */
#include <gtest/gtest.h>

#include "container/config.h"
#include "support/config_builder.h"
#include "support/config_view.h"

namespace zvxpp {
namespace {

using testing::BuildWholeConfig;
using testing::ConfigFixture;
using testing::ToFixture;

std::vector<uint8_t> Save(Config& config) {
  WriteStream out;
  config.SaveToStream(out);
  return out.Release();
}

// The header bytes a writer draws at random: fillers, addends and their sum.
std::vector<uint8_t> WithoutRandomHeader(std::vector<uint8_t> bytes) {
  // The size check keeps a file shorter than 16 bytes from being written past its end.
  for (size_t i = 4; i < 16 && i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

// Adds 40 PM nodes copied from the first sample node, with rounds 0..3 and numbers 0..39. It adds
// 40 HD nodes alternating between the two sample nodes, with pos 8 for every third i and otherwise
// 2 or 3 (i=3 gives 8, i=4 gives 2, i=5 gives 3). It also adds 20 images of 1000 to 1019 bytes and
// a run list with one empty entry.
ConfigFixture ManyNodes() {
  ConfigFixture sample = testing::SampleConfigFixture();
  ConfigFixture many = sample;
  for (int i = 0; i < 40; ++i) {
    many.pm_nodes.push_back(sample.pm_nodes[0]);
    many.pm_nodes.back().round = static_cast<uint8_t>(i % 4);
    many.pm_nodes.back().num = static_cast<uint8_t>(i);
    many.hd->nodes.push_back(sample.hd->nodes[static_cast<size_t>(i) % 2]);
    many.hd->nodes.back().pos = static_cast<uint8_t>(i % 3 == 0 ? 8 : 2 + i % 2);
    many.hd->nodes.back().num = static_cast<uint8_t>(i);
  }
  for (int i = 0; i < 20; ++i) {
    many.images.push_back({static_cast<uint32_t>(i), std::vector<uint8_t>(1000 + static_cast<size_t>(i), 0x5A),
                           std::string(32, 'c'), u"image.png"});
  }
  many.run_list = {{1, {1}}, {2, {2, 2}}, {3, {}}};
  return many;
}

struct Variant {
  const char* name;
  ConfigFixture fixture;
};

std::vector<Variant> Variants() {
  ConfigFixture empty;
  ConfigFixture empty_hd;
  empty_hd.hd.emplace();
  ConfigFixture earlier = testing::SampleConfigFixture();
  earlier.marker = "00000000-0000-0000-0000-000000000000";
  earlier.pm_nodes[0].window.timers.clear();  // not in the earlier revision's windows
  return {{"empty", empty},
          {"empty with HD section", empty_hd},
          {"one of everything", testing::SampleConfigFixture()},
          {"many nodes", ManyNodes()},
          {"earlier revision", earlier}};
}

TEST(RoundTripTest, ParseOfSaveEqualsTheConfigurationFieldByField) {
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.name);
    auto config = ParseConfig(BuildWholeConfig(v.fixture));
    ASSERT_TRUE(config->IsChecked());
    // The baseline is taken from the parsed config, not from the fixture, so values the reader
    // fills in are part of it.
    ConfigFixture before = ToFixture(*config);

    auto bytes = Save(*config);
    auto reparsed = ParseConfig(bytes);
    ASSERT_TRUE(reparsed->IsChecked());
    EXPECT_FALSE(IsEarlierRevision()) << "the writer produces the current revision";
    ConfigFixture after = ToFixture(*reparsed);
    EXPECT_EQ(after.images, before.images);
    EXPECT_EQ(after.pm_nodes, before.pm_nodes);
    EXPECT_EQ(after.run_list, before.run_list);
    EXPECT_EQ(after.hd->nodes, before.hd->nodes);
    EXPECT_EQ(after.hd->reserve, before.hd->reserve);
    // After a save, the HD section's data_id is 1 and next_pos equals the file size, whatever the
    // fixture held.
    EXPECT_EQ(after.hd->data_id, 1);
    EXPECT_EQ(after.hd->next_pos, bytes.size());

    // Writing the reparsed configuration again changes nothing but the
    // random header fields.
    EXPECT_EQ(WithoutRandomHeader(Save(*reparsed)), WithoutRandomHeader(bytes));
  }
}

TEST(RoundTripTest, SavingAParsedFileReproducesItsBytes) {
  for (const Variant& v : Variants()) {
    // Only variants already in the current revision and with an HD section can be reproduced byte
    // for byte.
    if (v.fixture.marker != testing::kCurrentMarker || !v.fixture.hd) continue;  // the writer adds what is missing
    SCOPED_TRACE(v.name);
    const std::vector<uint8_t> original = BuildWholeConfig(v.fixture);
    auto config = ParseConfig(original);
    EXPECT_EQ(WithoutRandomHeader(Save(*config)), WithoutRandomHeader(original));
  }
}

// The configuration is built through the API alone, then the parse of its save must equal
// ToFixture of the in-memory original.
TEST(RoundTripTest, AConfigurationBuiltInMemorySurvivesSaveAndParse) {
  Config config;
  // With true, GetNode and the other getters create what they are asked for; the parsed side later
  // passes false to GetNode to look the node up.
  PmNode* pm = config.GetNode(4, 0, 1, true);
  Condition* need = pm->GetNeed(0, true);
  need->SetText(Condition::kLicenseText, u"1;2");
  need->window2_enabled_ = 1;
  need->window2_first_day_ = 45000;
  need->CheckList().push_back(std::make_unique<Block>());
  need->CheckList().back()->ToBytes(u"%APPDATA%\\a.ini;S;K", 1);
  pm->SetNote(u"built in memory");
  pm->GetNums(0, true)->data = {1, 2, 3};
  pm->DataWindow().GetBgImgData(MakeFlag(255, 255, 255, 0), true);
  pm->DataUrl().GetUrl(MakeFlag(255, 255, 255))->ToBytes(u"https://example.com/ü", MakeFlag(255, 255, 255));
  HdNode* hd = config.HdPromData().GetNode(3, 0, 0, true);
  hd->close_type_ = 2;
  hd->GetNeed(0, true)->SetTrial(30, 2);
  hd->DataWindow().GetTitleTextData(MakeFlag(1, 255, 255, 0), true)->ToUnicodeBytes(u"Titel", MakeFlag(1, 255, 255, 0));
  config.RunList().push_back(std::make_unique<Block>(2, 7));

  auto bytes = Save(config);
  auto parsed = ParseConfig(bytes);
  ASSERT_TRUE(parsed->IsChecked());
  ConfigFixture expected = ToFixture(config);
  ConfigFixture got = ToFixture(*parsed);
  EXPECT_EQ(got.pm_nodes, expected.pm_nodes);
  EXPECT_EQ(got.run_list, expected.run_list);
  EXPECT_EQ(got.hd->nodes, expected.hd->nodes);
  EXPECT_EQ(parsed->GetNode(4, 0, 1, false)->GetNote(), u"built in memory");
}

}  // namespace
}  // namespace zvxpp
