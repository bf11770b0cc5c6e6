// The upt tool in process: dump/build round trips over fixture and
// fuzzer-seed files, the JSON's shape, lint findings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "container/image_store.h"
#include "support/config_builder.h"
#include "support/temp_dir.h"
#include "upt_bytes.h"
#include "upt_codec.h"
#include "upt_fixtures.h"
#include "upt_json.h"
#include "upt_lint.h"

namespace upt {
namespace {

namespace fs = std::filesystem;
using zvxpp::testing::BuildWholeConfig;
using zvxpp::testing::ConfigFixture;
using zvxpp::testing::NeedFixture;
using zvxpp::testing::SampleConfigFixture;
using namespace upt::testing;

constexpr uint32_t kAny3 = 0xFFFFFF;

// dump, then build from the JSON text, in process. The text written
// directly must be the tree's text.
Bytes RoundTrip(const Bytes& original, const DumpOptions& options = {}) {
  // The input must read without damage. A damaged document would make a byte-for-byte comparison
  // meaningless.
  Document doc = ReadDocument(original);
  EXPECT_FALSE(doc.damage) << doc.damage->problem;
  std::string text;
  // AppendDocumentJson writes the text in a stream, while DocumentToJson builds a tree. Both must
  // give the same text, with the tree dumped at indent 2.
  AppendDocumentJson(doc, options, text);
  EXPECT_EQ(text, DocumentToJson(doc, options).dump(2));
  std::vector<LimitIssue> limits;
  // json_dir resolves image file paths written relative to the JSON. Any limit issue means a value
  // did not fit, and the round trip would lose it.
  Document built = DocumentFromJson(text, options.json_dir, limits);
  EXPECT_TRUE(limits.empty());
  // The caller compares these bytes with `original`; any difference marks a field that dump or
  // build does not carry.
  return EncodeDocument(built);
}

TEST(UptRoundTrip, FuzzerSeedsComeBackByteForByte) {
  size_t seeds = 0;
  // Every file in the seed folder must come back unchanged. The count below keeps an empty folder
  // from passing.
  for (const auto& entry : fs::directory_iterator(UPT_SEED_DIR)) {
    std::string error;
    auto bytes = ReadFile(entry.path(), error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(RoundTrip(*bytes), *bytes) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0u);
}

// Each case changes the sample fixture in one way the container does not
// name, or in one way that must survive as raw bytes.
struct FixtureCase {
  const char* name;
  std::function<void(ConfigFixture&)> change;
};

TEST(UptRoundTrip, FixtureVariantsComeBackByteForByte) {
  const FixtureCase cases[] = {
      {"sample", [](ConfigFixture&) {}},
      {"empty", [](ConfigFixture& c) { c = ConfigFixture{}; }},
      {"header position not the HD section's",
       [](ConfigFixture& c) {
         // Per the case name, the header's num4 here differs from the HD section's position.
         // keep_num4 makes the fixture write it as set.
         c.keep_num4 = true;
         c.header.num4 = 77;
       }},
      {"an image without bytes, digest or name", [](ConfigFixture& c) { c.images.push_back({}); }},
      {"foreign HD marker, identifier and next position",
       [](ConfigFixture& c) {
         // A 36-character marker not used by the sample; the round trip must carry it unchanged.
         c.hd->marker = std::string(36, 'z');
         c.hd->data_id = 9;
         c.hd->next_pos = 5;
       }},
      {"bytes after the HD section", [](ConfigFixture& c) { c.trailing = Bytes(300, 0xAB); }},
      {"no HD section, 99 bytes after the run list",
       [](ConfigFixture& c) {
         c.hd.reset();
         // Without an HD section, the 99 trailing bytes must survive as raw bytes.
         c.trailing = Bytes(99, 1);
       }},
      {"earlier revision with a turntable",
       [](ConfigFixture& c) {
         // An all-'0' marker of the same length as the sample's, with the first window's timers
         // removed, for the case named above.
         c.marker = std::string(36, '0');
         c.pm_nodes[0].window.timers.clear();
       }},
      {"presence bytes other than 0 and 1",
       [](ConfigFixture& c) {
         c.pm_nodes[0].window.is_btn = 7;
         c.pm_nodes[0].window.is_turntable = 255;
       }},
      {"entries of unusual lengths",
       [](ConfigFixture& c) {
         auto& w = c.pm_nodes[0].window;
         // Entries whose byte lengths differ from the sample's, including an empty one and a
         // ten-byte one, must keep their exact lengths.
         w.bg_img.push_back({kAny3, Bytes{1, 2, 3}});
         w.title_text.pos.push_back({1, Bytes{1, 2, 3, 4}});
         w.title_text.font_color.push_back({2, Bytes{}});
         c.hd->nodes[1].window.btn_text.push_back({1, Bytes(10, 2)});
       }},
      {"a four-part key whose selector part is 255",
       [](ConfigFixture& c) { c.pm_nodes[0].window.bg_img.push_back({0xFF010203, Bytes{1, 0}}); }},
      {"texts that are not well-formed UTF-8 or UTF-16",
       [](ConfigFixture& c) {
         // An odd-length byte string with a lone high surrogate cannot be decoded as UTF-16, so it
         // must travel in a raw form.
         c.pm_nodes[0].note = Bytes{0x00, 0xD8, 'a'};  // lone surrogate, odd length
         c.pm_nodes[0].url.urls.push_back({1, Bytes{0xC3, 0x28}});
         c.images[0].name = u"\xD800";
         c.images[1].md5 = "\xFF\xFE";
       }},
      {"code areas with bytes after their end",
       [](ConfigFixture& c) {
         c.pm_nodes[0].needs[1].version = {3, 255, 4};
         // Fills the area to 32 bytes with 255 after the first three, the bytes after its end that
         // the case name refers to.
         c.pm_nodes[0].needs[1].version.resize(32, 255);
       }},
      {"dates beyond the year 9999",
       [](ConfigFixture& c) {
         NeedFixture& n = c.pm_nodes[0].needs[1];
         n.stime_enable = 1;
         // A start value near the top of uint32, which the case names as a date beyond the year
         // 9999.
         n.stime1 = 0xFFFFFFF0;
         n.etime1 = 3;
       }},
  };
  for (const FixtureCase& test : cases) {
    ConfigFixture config = SampleConfigFixture();
    test.change(config);
    const Bytes original = BuildWholeConfig(config);
    EXPECT_EQ(RoundTrip(original), original) << test.name;
  }
}

// Beside an image file the dump leaves the digest to build, which takes the
// file's: fixtures dumped to a folder carry the true digests of their images.
void GiveImagesTheirDigests(ConfigFixture& config) {
  // With the true digest, dump can leave md5 out of the JSON, and build recomputes the same text
  // from the file.
  for (auto& image : config.images) image.md5 = zvxpp::DigestText(image.data);
}

TEST(UptRoundTrip, ImagesWrittenToAFolderAreReadBack) {
  zvxpp::testing::TempDir dir;
  ConfigFixture config = SampleConfigFixture();
  // "BG.PNG" differs from the sample's "bg.png" only in case, so it gets a numbered file name,
  // image-2.PNG.
  config.images.push_back({2, Bytes{1, 2}, std::string(32, 'c'), u"BG.PNG"});         // same name in other case
  // A name with "..": the file is written as image-3.png inside the images folder, never at the
  // path the name spells.
  config.images.push_back({3, Bytes{3}, std::string(32, 'd'), u"../../escape.png"});  // never a path
  config.images.push_back({4, Bytes{4}, std::string(32, 'e'), u"Bild \u00dcbersicht \u56fe.png"});
  GiveImagesTheirDigests(config);
  const Bytes original = BuildWholeConfig(config);
  DumpOptions options;
  options.images_dir = dir.path() / "images";
  options.json_dir = dir.path();
  fs::create_directories(*options.images_dir);
  EXPECT_EQ(RoundTrip(original, options), original);
  EXPECT_TRUE(fs::exists(dir.path() / "images" / "bg.png"));
  EXPECT_TRUE(fs::exists(dir.path() / "images" / "image-2.PNG"));
  EXPECT_TRUE(fs::exists(dir.path() / "images" / "image-3.png"));
  EXPECT_FALSE(fs::exists(dir.path() / "escape.png"));
  // PathFromUtf8 makes the expected path from the UTF-8 name, independent of the system code page.
  EXPECT_TRUE(fs::exists(dir.path() / "images" / PathFromUtf8("Bild \u00dcbersicht \u56fe.png")))
      << "the stored name, whatever the code page";
}

// A second dump of the same document into the same folder rewrites only the image file whose bytes
// no longer match. The JSON must still build back to the original.
TEST(UptRoundTrip, DumpingAgainRewritesOnlyTheImagesThatChanged) {
  zvxpp::testing::TempDir dir;
  ConfigFixture config = SampleConfigFixture();
  config.images.push_back({2, Bytes{1, 2}, std::string(32, 'c'), u"second.png"});
  GiveImagesTheirDigests(config);
  const Bytes original = BuildWholeConfig(config);
  DumpOptions options;
  options.images_dir = dir.path() / "images";
  options.json_dir = dir.path();
  fs::create_directories(*options.images_dir);
  Document doc = ReadDocument(original);
  std::string text;
  AppendDocumentJson(doc, options, text);

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(*options.images_dir)) files.push_back(entry.path());
  ASSERT_GE(files.size(), 2u);
  // Appends a byte, so the first file's contents no longer equal its image.
  std::ofstream(files[0], std::ios::binary | std::ios::app) << 'x';  // no longer the image's bytes
  // Set a day back, then read as the file system keeps it (Windows keeps
  // 100 ns steps).
  for (const fs::path& file : files) {
    // Moves every file a day back, so any rewrite shows as a changed time even on coarse clocks.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
  }
  // Times are read back after setting, because the file system may round them, as the comment
  // above notes.
  const fs::file_time_type old_time = fs::last_write_time(files[0]);
  std::vector<fs::file_time_type> times;
  for (const fs::path& file : files) times.push_back(fs::last_write_time(file));

  text.clear();
  AppendDocumentJson(doc, options, text);
  EXPECT_NE(fs::last_write_time(files[0]), old_time) << "changed: written again";
  // Files other than the changed one keep their times, so the dump did not write them.
  for (size_t i = 1; i < files.size(); ++i) EXPECT_EQ(fs::last_write_time(files[i]), times[i]) << files[i];
  std::vector<LimitIssue> limits;
  Document built = DocumentFromJson(text, dir.path(), limits);
  // The text comes from the second dump, so building it proves the rewritten file is right again.
  EXPECT_EQ(EncodeDocument(built), original);
}

TEST(UptBytes, Base64OfEachTailLengthAndBack) {
  // Inputs of lengths 0 to 6 cover each tail: 1 byte gives "==", 2 bytes give "=", and 3 bytes
  // give none. The last case holds a NUL and high bytes.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [plain, encoded] : cases) {
    const Bytes bytes(plain.begin(), plain.end());
    EXPECT_EQ(ToBase64(bytes), encoded);
    EXPECT_EQ(FromBase64(encoded), bytes);
  }
  // Rejected in turn: short padding, a leading '=', padding mid-text, three '=' signs, a space, a
  // character outside the alphabet, and a trailing newline.
  for (std::string_view bad : {"Zg=", "=Zg=", "Zg==Zg==", "Z===", "Zm 9", "Zm9!", "Zm9v\n"}) {
    EXPECT_EQ(FromBase64(bad), std::nullopt) << bad;
  }
}

// dump writes its JSON with its own writer; it must match the JSON library's
// dump(2) byte for byte, including escapes, layout and bad UTF-8.
TEST(UptJsonWriter, MatchesTheLibrarysIndentedDump) {
  // The explicit length keeps the embedded NUL. Built from a plain const char*, the string would
  // stop at it.
  const std::string control = std::string("nul\0soh\x01 us\x1f del\x7f", 18);
  const std::vector<ordered_json> cases = {
      ordered_json::object(),
      ordered_json::array(),
      nullptr,
      true,
      -42,
      uint64_t{18446744073709551615u},
      "plain",
      "",
      "quote\" back\\ slash/ \b\t\n\f\r",
      control,
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
      "0123456789abcdef\x7f\"tail",
      "0123456789abcdefgh\xc3\xa9",
      ordered_json{{"z", 1},
                   {"a", {{"nested", ordered_json::array()}, {"list", {1, "two", nullptr, false}}}},
                   {"empty", ordered_json::object()},
                   {"k\"ey\n", "v"}},
      ordered_json::array({ordered_json::array({ordered_json::array()}), ordered_json::object()}),
  };
  for (const ordered_json& value : cases) {
    std::string written;
    AppendJson(value, written);
    // AppendJson must produce exactly the library's dump(2) for every value, including empty
    // containers, control characters and multi-byte UTF-8.
    EXPECT_EQ(written, value.dump(2));
  }
  std::string written;
  // Invalid UTF-8 must throw the same type_error as the library's dump, instead of producing text.
  EXPECT_THROW(AppendJson(ordered_json{{"bad", "a\xff"}}, written), nlohmann::json::type_error);
}

TEST(UptDamage, TruncatedAndForeignFilesSayWhereReadingStopped) {
  const Bytes whole = BuildWholeConfig(SampleConfigFixture());
  // Cuts inside the header and in the sections, down to one byte short. Each cut must be reported
  // as damage at or before the cut.
  for (size_t size : {size_t{0}, size_t{10}, size_t{60}, whole.size() / 2, whole.size() - 1}) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    Document doc = ReadDocument(cut);
    ASSERT_TRUE(doc.damage) << size;
    EXPECT_LE(doc.damage->offset, size);
    // Every cut is checked for "header" in the problem, including the cuts that lie in the
    // sections.
    EXPECT_NE(doc.damage->problem.find("header"), std::string::npos) << doc.damage->problem;
  }
  // A file that passes the header check but holds a block longer than the data.
  zvxpp::testing::ByteBuilder sections;
  sections.U16(1).U32(0).U32(1000).U32(0).U32(0);  // one image announcing 1000 bytes, none there
  // BuildConfigFile adds a header, so reading gets past it and stops at the first image.
  Document broken = ReadDocument(zvxpp::testing::BuildConfigFile(sections.bytes()));
  ASSERT_TRUE(broken.damage);
  EXPECT_EQ(broken.damage->where, "image #0");
}

// The first offset from the header's end on where `written` and `read`
// differ, or where the shorter of them ends.
size_t FirstDifferenceAfterHeader(const Bytes& written, const Bytes& read) {
  const size_t common = std::min(written.size(), read.size());
  // Comparison starts after the header, or at the end of the shorter input if that is smaller.
  // With a header of h bytes and two equal inputs of 100 and 80 bytes (h < 80), the result is 80.
  size_t at = std::min<size_t>(zvxpp::FileHeader::kSize, common);
  while (at < common && written[at] == read[at]) ++at;
  return at;
}

// Reading checks the write-back part by part; the whole writer, given the
// frame that reading found, must agree: no damage exactly when it writes the
// bytes read, and otherwise the damage at its first differing byte.
TEST(UptDamage, TheCheckFindsTheFirstByteTheWriterWouldChange) {
  // Inputs are every seed plus cuts of each seed, plus HD sections cut inside their own header.
  std::vector<Bytes> inputs;
  for (const auto& entry : fs::directory_iterator(UPT_SEED_DIR)) {
    std::string error;
    auto bytes = ReadFile(entry.path(), error);
    ASSERT_TRUE(bytes) << error;
    inputs.push_back(*bytes);
  }
  const size_t seeds = inputs.size();
  for (size_t i = 0; i < seeds; ++i) {
    const Bytes seed = inputs[i];
    // About six cuts per seed, at multiples of a seventh of its size; a 70-byte seed is cut at 10,
    // 20 and so on up to 60. max(1, ...) keeps the step above zero for seeds shorter than 7 bytes.
    for (size_t size = seed.size() / 7; size < seed.size(); size += std::max<size_t>(1, seed.size() / 7)) {
      inputs.emplace_back(seed.begin(), seed.begin() + static_cast<std::ptrdiff_t>(size));
    }
  }
  // 100 to 104 bytes after the run list: an HD section that ends inside
  // its own header.
  for (size_t extra : {size_t{100}, size_t{101}, size_t{104}}) {
    ConfigFixture config = SampleConfigFixture();
    config.hd.reset();
    config.trailing = Bytes(extra, 7);
    inputs.push_back(BuildWholeConfig(config));
  }
  size_t damaged = 0;
  for (const Bytes& input : inputs) {
    // Inputs shorter than a header are covered by the test above, so they are skipped here.
    if (input.size() < zvxpp::FileHeader::kSize) continue;
    Document doc = ReadDocument(input);
    // EncodeDocument writes back whatever reading found, including the raw bytes kept for damaged
    // parts.
    const Bytes written = EncodeDocument(doc);
    // A bad header alone is damage at offset 0; the sections wrote back.
    if (!doc.damage || doc.damage->where == "the header") {
      // With no damage in the sections, the write-back matches every byte after the header and has
      // the input's length.
      EXPECT_EQ(FirstDifferenceAfterHeader(written, input), input.size());
      EXPECT_EQ(written.size(), input.size());
      continue;
    }
    ++damaged;
    // The reported damage offset must be exactly where the write-back first differs from the
    // input.
    EXPECT_EQ(doc.damage->offset, FirstDifferenceAfterHeader(written, input)) << doc.damage->problem;
  }
  // More damaged inputs than seeds shows that most cuts were checked here, not skipped as
  // undamaged.
  EXPECT_GT(damaged, seeds);
}

// ---- lint -----------------------------------------------------------------------

// ---- lint -----------------------------------------------------------------------

TEST(UptLint, CleanConfigurationHasNoFindings) {
  // CleanConfig is the fixture with no lint findings; each finding is reported as a failure with
  // its code and place.
  Document doc = ReadDocument(BuildWholeConfig(CleanConfig()));
  std::vector<Finding> findings = Lint(doc, kToday);
  for (const Finding& f : findings) ADD_FAILURE() << f.code << " " << f.where << ": " << f.message;
}

// Each case makes one change to a clean fixture and expects a finding with that code and severity;
// error is true for errors.
TEST(UptLint, EachFaultIsReportedWithItsCode) {
  using zvxpp::testing::BlockFixture;
  auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  struct LintCase {
    const char* code;
    bool error;
    std::function<void(ConfigFixture&)> change;
  };
  const LintCase cases[] = {
      {"unreachable-node", true, [](ConfigFixture& c) { c.pm_nodes[0].pos = 5; }},
      {"unreachable-node", true, [](ConfigFixture& c) { c.hd->nodes[0].round = 0; }},
      {"unreachable-node", true, [](ConfigFixture& c) { c.pm_nodes[0].num = 2; }},
      {"duplicate-key", false, [](ConfigFixture& c) { c.pm_nodes.push_back(c.pm_nodes[0]); }},
      {"date-window-empty", true,
       [](ConfigFixture& c) {
         NeedFixture& n = c.pm_nodes[0].needs[0];
         n.stime_enable2 = 1;
         // The second window starts after it ends, so it admits no day.
         n.stime2 = 45300;
         n.etime2 = 45292;
       }},
      {"date-window-past", false,
       [](ConfigFixture& c) {
         NeedFixture& n = c.pm_nodes[0].needs[0];
         n.stime_enable = 1;
         // The first window ended the day before kToday.
         n.etime1 = kToday - 1;
       }},
      {"entry-too-few-fields", true,
       [&](ConfigFixture& c) {
         // Only two ';'-separated fields where the entry needs a key as well.
         c.pm_nodes[0].needs[0].lists[0] = {{1, text("a.ini;s")}};
       }},
      {"entry-empty-field", true,
       [&](ConfigFixture& c) {
         // The middle field, the section, is empty.
         c.pm_nodes[0].needs[0].lists[2] = {{1, text("a.ini;;k")}};
       }},
      {"entry-unknown-code", true,
       [&](ConfigFixture& c) {
         c.pm_nodes[0].needs[0].lists[1] = {{7, text("a.ini;s;k;3")}};
       }},
      {"entry-unknown-code", true,
       [&](ConfigFixture& c) {
         c.hd->nodes[0].needs = {NeedFixture{}};
         c.hd->nodes[0].needs[0].lists[1] = {{0x31, text("a.ini;s;k;3")}};
       }},
      {"entry-bad-number", true,
       [&](ConfigFixture& c) {
         // A negative number in the numeric field.
         c.pm_nodes[0].needs[0].lists[1] = {{0, text("a.ini;s;k;-2")}};
       }},
      {"mark-no-ini-file", true,
       [&](ConfigFixture& c) {
         // A registry-looking location instead of an INI file for a mark.
         c.pm_nodes[0].needs[0].lists[3] = {{0, text("HKEY_CURRENT_USER;Soft;k")}};
       }},
      {"mark-no-ini-file", true,
       [&](ConfigFixture& c) {
         // The file field is empty.
         c.pm_nodes[0].needs[0].lists[5] = {{0, text(";s;k")}};
       }},
      {"image-out-of-range", true,
       [](ConfigFixture& c) {
         // The background image refers to an image that is not in the fixture's list.
         c.pm_nodes[0].window.bg_img = {{kAny3, Bytes{3, 0}}};
       }},
      {"text-without-font", false, [](ConfigFixture& c) { c.pm_nodes[0].window.title_text.font_name.clear(); }},
      {"empty-section", false, [](ConfigFixture& c) { c.hd->nodes.clear(); }},
      {"node-without-needs", true, [](ConfigFixture& c) { c.hd->nodes[0].needs.clear(); }},
      {"date-window-english-only", false,
       [](ConfigFixture& c) {
         c.pm_nodes[0].needs[0].stime_enable = 1;
         c.pm_nodes[0].needs[0].etime1 = kToday + 10;
       }},
      {"language-mask-unknown", true, [](ConfigFixture& c) { c.pm_nodes[0].needs[0].lang = 1u << 12; }},
      {"licence-list-empty", false, [](ConfigFixture& c) { c.hd->nodes[0].needs[0].license[0] = 0xFF; }},
      {"trial-type-unknown", false,
       [](ConfigFixture& c) {
         c.pm_nodes[0].needs[0].trial = {7, 0, 0, 3};
       }},
      {"custom-text-unreachable", true,
       [](ConfigFixture& c) {
         // Custom text under a key that no host can reach, per the case's code.
         c.pm_nodes[0].window.custom_texts = {{zvxpp::testing::Key(20, 255, 255), {c.pm_nodes[0].window.title_text}}};
       }},
      {"custom-text-unreachable", false,
       [](ConfigFixture& c) {
         zvxpp::testing::TextBlockFixture block = c.pm_nodes[0].window.title_text;
         block.text.push_back({zvxpp::testing::Key(1, 255, 255), Utf16(u"Hallo")});
         c.pm_nodes[0].window.custom_texts = {{zvxpp::testing::Key(255, 255, 255), {block}}};
       }},
      {"display-limit-zero", false,
       [&](ConfigFixture& c) {
         // A display limit entry with value 0.
         c.hd->nodes[0].nums = {{0, text("a.ini;s;count")}};
       }},
      {"unknown-macro", false,
       [&](ConfigFixture& c) {
         c.pm_nodes[0].needs[0].lists[0] = {{1, text("%NOSUCHFOLDER%\\a.ini;s;k")}};
       }},
      {"check-key-never-written", false,
       [&](ConfigFixture& c) {
         c.pm_nodes[0].needs[0].lists[0] = {{1, text("a.ini;s;other")}};
       }},
      {"record-key-never-read", false,
       [&](ConfigFixture& c) {
         c.pm_nodes[0].needs[0].lists[4] = {{0, text("a.ini;s;pid")}};
       }},
      {"record-key-never-read", false,
       [&](ConfigFixture& c) {
         c.pm_nodes[0].needs[0].lists[6] = {{1, text("b.ini;s;k")}};
       }},
      {"flag-not-0-or-1", false, [](ConfigFixture& c) { c.pm_nodes[0].window.is_title = 2; }},
      {"flag-not-0-or-1", false, [](ConfigFixture& c) { c.hd->nodes[0].needs[0].stime_enable2 = 7; }},
      {"image-digest-mismatch", true,
       [](ConfigFixture& c) {
         c.images = {{0, {1, 2, 3}, "00000000000000000000000000000000", u"a.png"}};
       }},
      {"key-unreadable", true,
       [&](ConfigFixture& c) {
         // A key with a leading space, which the INI reading would not find as written.
         c.pm_nodes[0].needs[0].lists[0] = {{1, text("a.ini;s; k")}};
         c.pm_nodes[0].needs[0].lists[3] = {{0, text("a.ini;s; k")}};
       }},
      {"key-unreadable", true,
       [&](ConfigFixture& c) {
         // A key containing '[' and '=', which cannot be written as one INI key.
         c.pm_nodes[0].needs[0].lists[5] = {{0, text("a.ini;s;[k]=1")}};
       }},
  };
  for (const LintCase& test : cases) {
    ConfigFixture config = CleanConfig();
    test.change(config);
    Document doc = ReadDocument(BuildWholeConfig(config));
    // HasFinding matches both the code and whether the finding is an error. The same code with the
    // other severity fails the case.
    EXPECT_TRUE(HasFinding(Lint(doc, kToday), test.code, test.error)) << test.code;
  }
}

TEST(UptLint, TextsBeyondTheirFieldsAreFindingsInJson) {
  Document doc = ReadDocument(BuildWholeConfig(CleanConfig()));
  ordered_json root = DocumentToJson(doc, {});
  // A 256-character stat text. Building records it as a limit issue, and lint, given the issues,
  // reports it as an error.
  root["pm_nodes"][0]["stats"] = {{{"key", "*/*/*"}, {"text", std::string(256, 's')}}};
  std::vector<LimitIssue> limits;
  Document from_json = DocumentFromJson(root.dump(), {}, limits);
  ASSERT_EQ(limits.size(), 1u);
  // The path points at the offending JSON member, so the finding can name it.
  EXPECT_EQ(limits[0].path, "$.pm_nodes[0].stats[0]");
  EXPECT_TRUE(HasFinding(Lint(from_json, kToday, limits), "stat-too-long", true));
}

TEST(UptJsonTree, ReadsAsTheJsonLibraryDoes) {
  // Covers each value type, a repeated member, and a number at the top of uint64, whose text must
  // be kept exactly.
  const JsonTree tree(R"({"a": [1, -2, 3.5, "x", null, true, {}], "b": {"c": 1, "c": 2}, "d": 18446744073709551615})");
  const JsonValue& root = tree.root();
  ASSERT_TRUE(root.is_object());
  const JsonValue& a = *root.Find("a");
  ASSERT_EQ(a.size(), 7u);
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_EQ(a[1].NumberText(), "-2");
  EXPECT_STREQ(a[2].type_name(), "number");
  EXPECT_FALSE(a[2].is_number_integer());
  EXPECT_EQ(a[3].text(), "x");
  EXPECT_TRUE(a[4].is_null());
  EXPECT_STREQ(a[5].type_name(), "boolean");
  EXPECT_TRUE(a[6].is_object());
  EXPECT_EQ(a[6].size(), 0u);
  // As in the JSON library, the last of the repeated "c" members wins.
  EXPECT_EQ(root.Find("b")->Find("c")->unsigned_integer(), 2u) << "of repeated members the last counts";
  EXPECT_EQ(root.Find("d")->NumberText(), "18446744073709551615");
  EXPECT_EQ(root.Find("e"), nullptr);

  // Malformed text: the JSON library's own message.
  for (const char* text : {"", "{", "{\"a\": }", "[1, 2] 3", "{\"a\": tru}", "\"\\x\""}) {
    std::string expected;
    try {
      // The library's parse_error text is the expected message; an empty one means the library
      // accepted the text, which fails the case.
      [[maybe_unused]] const nlohmann::json parsed = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
      expected = e.what();
    }
    ASSERT_FALSE(expected.empty()) << text;
    try {
      const JsonTree bad(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const JsonSyntaxError& e) {
      EXPECT_EQ(e.what(), expected);
    }
  }
}

// ---- one type per member, and no member that build would ignore ------------------

TEST(UptJsonShape, LanguageNamesAreAnArrayForEveryMask) {
  // Masks 0, 3 and 1 << 12 give 0, 2 and 1 names. The name list is an array even for no bits or an
  // unknown bit.
  for (const uint32_t mask : {0u, 3u, 1u << 12}) {
    ConfigFixture config = CleanConfig();
    config.pm_nodes[0].needs[0].lang = mask;
    Document doc = ReadDocument(BuildWholeConfig(config));
    const ordered_json names = DocumentToJson(doc, {})["pm_nodes"][0]["needs"][0]["languages"]["names"];
    ASSERT_TRUE(names.is_array()) << mask;
    EXPECT_EQ(names.size(), mask == 3 ? 2u : mask == 0 ? 0u : 1u) << mask;
  }
}

TEST(UptJsonShape, BuildRefusesReadOnlyMembersThatDisagree) {
  Document doc = ReadDocument(BuildWholeConfig(SampleConfigFixture()));
  const ordered_json good = DocumentToJson(doc, {});
  std::vector<LimitIssue> limits;
  // The unchanged dump builds without error, so each failure below comes from its one edit.
  EXPECT_NO_THROW(DocumentFromJson(good.dump(), {}, limits)) << "the dump itself agrees";
  struct Edit {
    std::function<void(ordered_json&)> change;
    const char* expected;
  };
  const Edit edits[] = {
      {[](ordered_json& j) { j["pm_nodes"][0]["needs"][0]["languages"]["names"] = {"fr"}; },
       "languages.names: [\"fr\"] does not agree with the \"mask\""},
      {[](ordered_json& j) { j["pm_nodes"][0]["needs"][0]["languages"]["names"] = "all"; },
       "languages.names: expected an array of strings"},
      {[](ordered_json& j) {
         // Codes say licence 2 while the names say "1 Free". Build must refuse instead of picking
         // one of them.
         j["pm_nodes"][0]["needs"][0]["licences"] = {{"codes", {2}}, {"names", {"1 Free"}}};
       },
       "licences.names: [\"1 Free\"] does not agree with the \"codes\""},
      {[](ordered_json& j) { j["pm_nodes"][0]["needs"][0]["trial"]["meaning"] = "below"; },
       "trial.meaning: \"below\" does not agree with the \"type\""},
      {[](ordered_json& j) { j["revision"] = "earlier"; },
       "$.revision: \"earlier\" does not agree with the \"marker\""},
      {[](ordered_json& j) { j["images"][0]["index"] = 3; }, "$.images[0].index: 3 is not the image's place"},
  };
  for (const Edit& edit : edits) {
    // Each edit starts from a fresh copy of the good JSON.
    ordered_json bad = good;
    edit.change(bad);
    try {
      DocumentFromJson(bad.dump(), {}, limits);
      ADD_FAILURE() << "accepted: " << edit.expected;
    } catch (const JsonError& e) {
      // Only a substring is checked; the message also carries the member's place.
      EXPECT_NE(std::string(e.what()).find(edit.expected), std::string::npos) << e.what();
    }
  }
}

// Build takes an image's digest from its bytes and its name from its file,
// unless the JSON names them; dump names them only where they differ.
TEST(UptJsonShape, AReplacedImageFileGetsItsNewDigestAndName) {
  zvxpp::testing::TempDir dir;
  ConfigFixture config = CleanConfig();
  const Bytes first = {1, 2, 3};
  config.images = {{0, first, zvxpp::DigestText(first), u"a.png"}};
  Document doc = ReadDocument(BuildWholeConfig(config));
  DumpOptions options;
  options.json_dir = dir.path();
  options.images_dir = dir.path() / "img";
  fs::create_directories(*options.images_dir);
  ordered_json json = DocumentToJson(doc, options);
  // The stored digest and name agree with the written file, so dump leaves both out.
  ASSERT_FALSE(json["images"][0].contains("md5")) << json["images"][0].dump();
  ASSERT_FALSE(json["images"][0].contains("name")) << json["images"][0].dump();

  const Bytes second = {9, 8, 7, 6};
  WriteBytes(dir.path() / "img" / "b.png", second);
  // Points the image at another file. Build takes its bytes and, with no md5 or name given, its
  // digest and its file name.
  json["images"][0]["file"] = "img/b.png";
  std::vector<LimitIssue> limits;
  Document built = DocumentFromJson(json.dump(), dir.path(), limits);
  // One buffer holds the image bytes, then the digest text, then the UTF-16 name. ldata and lmd5
  // give the first two lengths.
  const zvxpp::Image& image = *built.config->DataImgs().ImageList()[0];
  const std::span<const uint8_t> all = image.data;
  EXPECT_EQ(Bytes(all.begin(), all.begin() + image.ldata), second);
  EXPECT_EQ(std::string(all.begin() + image.ldata, all.begin() + image.ldata + image.lmd5), zvxpp::DigestText(second));
  EXPECT_EQ(Bytes(all.begin() + image.ldata + image.lmd5, all.end()), Utf16(u"b.png"));

  // A byte changed inside a stored image: lint says so. Beside the bytes the
  // stored digest stays; beside a file the file's digest is built, while a
  // stored text that is no digest stays either way.
  config.images[0].data[1] = 0x55;
  Document changed = ReadDocument(BuildWholeConfig(config));
  EXPECT_TRUE(HasFinding(Lint(changed, kToday), "image-digest-mismatch", true));
  // Dumped without a folder, the image stays inline and keeps its stored digest.
  EXPECT_TRUE(DocumentToJson(changed, {})["images"][0].contains("md5"));
  const ordered_json changed_json = DocumentToJson(changed, options);
  // Dumped to a folder, the md5 is left out, so build computes it from the file.
  EXPECT_FALSE(changed_json["images"][0].contains("md5")) << changed_json["images"][0].dump();
  Document rebuilt = DocumentFromJson(changed_json.dump(), dir.path(), limits);
  const zvxpp::Image& repaired = *rebuilt.config->DataImgs().ImageList()[0];
  EXPECT_EQ(std::string(repaired.data.begin() + repaired.ldata, repaired.data.begin() + repaired.ldata + repaired.lmd5),
            zvxpp::DigestText(config.images[0].data));
  // A stored md5 that is not a digest is kept in the JSON either way.
  config.images[0].md5 = "not a digest";
  Document odd = ReadDocument(BuildWholeConfig(config));
  EXPECT_EQ(DocumentToJson(odd, options)["images"][0]["md5"], "not a digest");
}

}  // namespace
}  // namespace upt
