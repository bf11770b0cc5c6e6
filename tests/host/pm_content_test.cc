// PM content through the C ABI: every kind of image, text and font request,
// the switch value, URL rewriting and statistics texts, against one chosen
// node built byte by byte.
#include <string>
#include <vector>

#include "pm_host_fixture.h"

namespace zvxpp_host_test {
namespace {

using zvxpp_host::ContentType;

// Content kinds (bits 0-7 of type).
enum Kind : int32_t { kExtra = 0, kBackground = 1, kButton = 2, kClose = 3, kIcon = 4, kCustom = 5 };

// Marks an unset image index or position word; read as a width, it gives 0.
constexpr uint16_t kNone = 0xFFFF;

// Packs each word low byte first, so 0x1234 becomes 34 12.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}
// Packs the colours as three 32-bit values, in the order normal, hover, down.
std::vector<uint8_t> Colour(uint32_t normal, uint32_t hover, uint32_t down) {
  return zvxpp::testing::ByteBuilder().U32(normal).U32(hover).U32(down).bytes();
}

// One node with every element the content requests read.
ConfigFixture ContentConfig() {
  ConfigFixture config;
  // Four images, so indices 0 to 3 exist and 9 does not.
  config.images = SmallImages(4);
  PmNodeFixture node = OpenNode(1, 1);
  auto& w = node.window;
  // The fourth selector picks the background: 7 gives image 2 and 9 a missing image, while 0 and
  // 255 fall back to the kAny entry with image 1.
  w.bg_img = {{kAny, Words({1})}, {Key(255, 255, 255, 7), Words({2})}, {Key(255, 255, 255, 9), Words({9})}};
  w.is_btn = 1;
  // Button variants 0, 1 and 2 take images 0, 2 and none; variant 3 lies past the entry and fails.
  w.btn_img = {{kAny, Words({0, 2, kNone})}};
  // The 10 and 20 here come back as nLeft and nTop of button image variant 0.
  w.btn_text.pos = {{kAny, Bytes({10, 0, 20, 0, 30, 0, 1})}};  // offset -30
  w.btn_text.text = {{kAny, Utf16Bytes(u"Buy")}};
  w.is_buy = 1;
  w.buy_text.text = {{kAny, Utf16Bytes(u"Buy it")}};
  // Both position words are unset, which this text answers as nLeft 0 and nTop 0.
  w.buy_text.pos = {{kAny, Words({kNone, kNone})}};
  // Normal 0x00112233 arrives as 0x332211 = 3351057, and hover 0xFF445566 arrives as 0x665544 =
  // 6706500.
  w.buy_text.font_color = {{kAny, Colour(0x00112233, 0xFF445566, 0xFFFFFFFF)}};
  w.buy_text.font_bold = {{kAny, Bytes({1})}};
  w.buy_text.underline = {{kAny, Bytes({2})}};
  w.is_cls = 1;
  w.cls_img = {{kAny, Words({3})}};  // a short entry: variants 1 and 2 are unset
  // The left and top of the close image, 5 and 6.
  w.cls_pos = {{kAny, Words({5, 6})}};
  w.is_cls_char = 1;
  w.cls_text.text = {{kAny, Utf16Bytes(std::u16string(2100, u'x'))}};  // 4,200 bytes: beyond the scratch limit
  // Only the close text's font sets a name; the other fonts asked for answer Tahoma.
  w.cls_text.font_name = {{kAny, Utf16Bytes(u"Arial")}};
  w.is_title = 1;
  // The entry keyed 1 in its first selector answers only once the host language selects it, as
  // TextFollowsTheHostLanguage does with sLan DE.
  w.title_text.text = {{kAny, Utf16Bytes(u"Title")}, {Key(1, 255, 255), Utf16Bytes(u"Titel")}};
  // 65534 is below kNone, so it is returned as a real position, nLeft=65534.
  w.title_text.pos = {{kAny, Words({65534, 7})}};
  // Font sizes come back negated, so 14 answers -14; an unset size answers -11.
  w.title_text.font_size = {{kAny, Bytes({14})}};
  TextBlockFixture first, second;
  first.text = {{0, Utf16Bytes(u"Custom")}};
  // For custom text 0, the first entry's words give nLeft 65534, nTop 3 and nMaxWidth 50.
  first.pos = {{0, Bytes({0xFE, 0xFF, 3, 0, 50, 0, 0})}, {1, Bytes({0, 0, 0, 0, 1, 1, 0})}};
  first.font_size = {{0, Bytes({9})}};
  second.text = {{0, Utf16Bytes(std::u16string(2047, u'y'))}};  // 4,094 bytes: the largest that fits
  second.pos = {{0, Bytes({0xFE, 0xFF, 3, 0})}};
  w.custom_texts = {{kAny, {first, second}}};
  // Each icon entry reads as image, left, top, width: the first has image 2 at 11, 12 with an
  // unset width, and the second has no image at 1, 2 with width 40.
  w.icons = {{kAny, {Words({2, 11, 12, kNone}), Words({kNone, 1, 2, 40})}}};
  // Extra images 0 and 1, then an unset word, so variant 2 fails.
  w.extra_data.pos = {{kAny, Words({0, 1, kNone})}};
  // An empty extra text still answers, with nLen 0 and a zero pText.
  w.extra_data.text = {{kAny, {}}};
  // The URL's type parameter is filled from this list by the licence and written in lower case:
  // licence 1 gives free, and licence 5 gives exp.
  node.url.types = {Utf8Bytes("Free;trial;exp")};
  // The third selector picks the URL by nUsr: users 2 to 5 have one each, and user 6 has none.
  node.url.urls = {
      {Key(255, 255, 2), Utf8Bytes("https://x.test/?a=1&usr=&ver=&k=*")},
      {Key(255, 255, 3), Utf8Bytes("&usr=&x=1")},
      {Key(255, 255, 4), Utf8Bytes("https://x.test/?A&USR=&Type=&n=**")},
      {Key(255, 255, 5), Utf8Bytes("https://x.test/?q&insur=&insur=&ver=")},
  };
  // Each * becomes icon for type 1 and tip for any other type, and ** therefore becomes tiptip.
  node.stats = {{kAny, Utf8Bytes("stat=*&b=*")}};
  // Only the third number entry has bytes, and PM_GetPromSwitch reads from it.
  node.nums = {{0, {}}, {0, {}}, {0, Bytes({1, 2, 1})}};
  config.pm_nodes = {node};
  return config;
}

class PmContentTest : public PmHostTest {
 protected:
  void SetUp() override {
    PmHostTest::SetUp();
    // PM_IsShow runs the walk that chooses this single node; content requests answer only once a
    // node is chosen.
    ASSERT_TRUE(Load(ContentConfig()));
    ASSERT_EQ(pm_->PM_IsShow(), 1);
  }
};

// One image request and the five-line list it must produce; width, left and top are the expected
// nWidth, nLeft and nTop.
struct ImageCase {
  int32_t kind, sub, flag4;
  bool answer;
  int image;  // index into the store, -1 for none
  int32_t width, left, top;
};

TEST_F(PmContentTest, ImagesOfEveryKind) {
  const ImageCase cases[] = {
      {kBackground, 0, 0, true, 1, 0, 0, 0},
      {kBackground, 0, 7, true, 2, 0, 0, 0},         // the fourth selector picks its variant
      {kBackground, 0, 0x107, true, 2, 0, 0, 0},     // only its low byte counts
      {kBackground, 0, -1, true, 1, 0, 0, 0},        // 255 falls back to 0
      {kBackground, 0, 9, false, -1, 0, 0, 0},       // an index beyond the store
      {kButton, 0, 0, true, 0, 0, 10, 20},           // variant 0 carries the position
      {kButton, 1, 0, true, 2, 0, 0, 0},
      {kButton, 2, 0, false, -1, 0, 0, 0},           // unset image index
      {kButton, 3, 0, false, -1, 0, 0, 0},
      {kClose, 0, 0, true, 3, 0, 5, 6},
      {kClose, 1, 0, false, -1, 0, 0, 0},            // past the end of a short entry
      {kIcon, 0, 0, true, 2, 0, 11, 12},             // width 65,535 reads as 0
      {kIcon, 1, 0, true, -1, 40, 1, 2},             // an icon without image still answers
      {kIcon, 2, 0, false, -1, 0, 0, 0},
      {kExtra, 0, 0, true, 0, 0, 0, 0},
      {kExtra, 1, 0, true, 1, 0, 0, 0},
      {kExtra, 2, 0, false, -1, 0, 0, 0},
      {kExtra, 3, 0, false, -1, 0, 0, 0},
      {6, 0, 0, false, -1, 0, 0, 0},
      {-1, -1, 0, false, -1, 0, 0, 0},
  };
  // A second build of the same configuration supplies the expected image bytes.
  const auto images = ContentConfig().images;
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " sub " << c.sub << " flag4 " << c.flag4);
    ZvxList* list = nullptr;
    // A negative kind is sent as type -1 itself, and every other kind goes through ContentType
    // with its variant.
    const int32_t type = c.kind < 0 ? -1 : ContentType(c.kind, c.sub);
    ASSERT_EQ(pm_->PM_GetImage(&list, c.flag4, type), c.answer ? 1 : 0);
    if (!c.answer) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    const std::vector<uint8_t> bytes =
        c.image < 0 ? std::vector<uint8_t>() : images[static_cast<size_t>(c.image)].data;
    const auto lines = LinesOf(list);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 6), u"pData=");
    // pData holds an address, and it is zero exactly when no image stands behind the answer.
    EXPECT_EQ(c.image < 0, Number(list, u"pData") == 0);
    // Reads nLen bytes at that address and compares them with the stored image.
    EXPECT_EQ(BytesAt(list, u"pData", static_cast<int64_t>(bytes.size())), bytes);
    EXPECT_EQ(std::vector<std::u16string>(lines.begin() + 1, lines.end()),
              (std::vector<std::u16string>{
                  u"nLen=" + zvxpp_host::U16(std::to_string(bytes.size())),
                  u"nWidth=" + zvxpp_host::U16(std::to_string(c.width)),
                  u"nLeft=" + zvxpp_host::U16(std::to_string(c.left)),
                  u"nTop=" + zvxpp_host::U16(std::to_string(c.top)),
              }));
    pm_->PM_FreeList(&list);
    EXPECT_EQ(list, nullptr);
  }
}

struct TextCase {
  int32_t kind, sub;
  bool answer;
  std::u16string text;
  std::vector<std::u16string> numbers;  // the lines after "pText" and "nLen"
};

TEST_F(PmContentTest, TextsOfEveryKind) {
  const TextCase cases[] = {
      {kExtra, 0, true, u"", {u"nMaxWidth=0", u"nLeft=0", u"nTop=0", u"nPos=0", u"nAlign=0", u"nOffset=0"}},
      {1, 0, true, u"Title", {u"nMaxWidth=0", u"nLeft=65534", u"nTop=7", u"nPos=1", u"nAlign=0", u"nOffset=0"}},
      {kButton, 0, true, u"Buy", {u"nMaxWidth=0", u"nLeft=0", u"nTop=0", u"nPos=0", u"nAlign=0", u"nOffset=-30"}},
      {3, 0, true, u"Buy it", {u"nMaxWidth=0", u"nLeft=0", u"nTop=0", u"nPos=0", u"nAlign=0", u"nOffset=0"}},
      {kCustom, 0, true, u"Custom",
       {u"nMaxWidth=50", u"nLeft=65534", u"nTop=3", u"nPos=1", u"nAlign=1", u"nOffset=0"}},
      {kCustom, 1, true, std::u16string(2047, u'y'),
       {u"nMaxWidth=0", u"nLeft=65534", u"nTop=3", u"nPos=0", u"nAlign=0", u"nOffset=0"}},
      {kCustom, 2, false, u"", {}},
      {4, 0, false, u"", {}},  // 4,200 bytes would not fit the scratch buffer
      {9, 0, false, u"", {}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " sub " << c.sub);
    ZvxList* list = nullptr;
    ASSERT_EQ(pm_->PM_GetText(&list, 0, ContentType(c.kind, c.sub)), c.answer ? 1 : 0);
    if (!c.answer) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    const auto lines = LinesOf(list);
    // Two lines for the text, pText and nLen, then six position lines.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].substr(0, 6), u"pText=");
    EXPECT_EQ(c.text.empty(), Number(list, u"pText") == 0);
    EXPECT_EQ(TextAt(list, u"pText"), c.text);  // zero-terminated after nLen bytes
    // nLen counts bytes, two per UTF-16 unit, so Buy gives 6 and the 2,047 y give 4,094.
    EXPECT_EQ(lines[1], u"nLen=" + zvxpp_host::U16(std::to_string(c.text.size() * 2)));
    EXPECT_EQ(std::vector<std::u16string>(lines.begin() + 2, lines.end()), c.numbers);
    pm_->PM_FreeList(&list);
  }
}

TEST_F(PmContentTest, TextFollowsTheHostLanguage) {
  std::u16string lan = u"DE";
  SetText(u"sLan", lan);
  // Reload hands the changed description to a fresh load, so the language is read again.
  ASSERT_TRUE(Reload());
  ZvxList* list = nullptr;
  ASSERT_EQ(pm_->PM_GetText(&list, 3, ContentType(1)), 1);  // 3-byte keys answer any fourth selector by fallback
  EXPECT_EQ(TextAt(list, u"pText"), u"Titel");
  pm_->PM_FreeList(&list);
}

struct FontCase {
  int32_t kind, sub, item;
  bool answer;
  std::vector<std::u16string> numbers;  // every line but "szFontName"
  std::u16string name;
};

TEST_F(PmContentTest, FontsOfEveryKind) {
  const FontCase cases[] = {
      {1, 0, 0, true,
       {u"nNormalColor=0", u"nHoverColor=0", u"nDownColor=0", u"nFontSize=-14", u"nBold=0", u"nUnderline=0",
        u"nItalic=0"},
       u"Tahoma"},
      // Colours travel with their first and third bytes exchanged and the fourth cleared.
      {3, 0, 0, true,
       {u"nNormalColor=3351057", u"nHoverColor=6706500", u"nDownColor=0", u"nFontSize=-11", u"nBold=1",
        u"nUnderline=2", u"nItalic=0"},
       u"Tahoma"},
      {4, 0, 0, true,
       {u"nNormalColor=0", u"nHoverColor=0", u"nDownColor=0", u"nFontSize=-11", u"nBold=0", u"nUnderline=0",
        u"nItalic=0"},
       u"Arial"},
      {kCustom, 0, 0, true,
       {u"nNormalColor=0", u"nHoverColor=0", u"nDownColor=0", u"nFontSize=-9", u"nBold=0", u"nUnderline=0",
        u"nItalic=0"},
       u"Tahoma"},
      {kCustom, 0, 5, false, {}, u""},  // no entry at that position of any list
      {kCustom, 2, 0, false, {}, u""},
      {7, 0, 0, false, {}, u""},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " sub " << c.sub << " item " << c.item);
    ZvxList* list = nullptr;
    ASSERT_EQ(pm_->PM_GetFont(&list, 0, ContentType(c.kind, c.sub, c.item)), c.answer ? 1 : 0);
    if (!c.answer) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    const auto lines = LinesOf(list);
    // Seven number lines, then szFontName as the eighth.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::u16string>(lines.begin(), lines.begin() + 7), c.numbers);
    // szFontName holds the address of the name, which TextAt follows.
    EXPECT_EQ(lines[7].substr(0, 11), u"szFontName=");
    EXPECT_EQ(TextAt(list, u"szFontName"), c.name);
    pm_->PM_FreeList(&list);
  }
}

TEST_F(PmContentTest, FailedRequestLeavesTheHostVariable) {
  ZvxList* held = nullptr;
  ASSERT_EQ(pm_->PM_GetText(&held, 0, ContentType(1)), 1);
  ZvxList* const before = held;
  // A text too large for the scratch buffer, a missing custom text and an unknown kind each fail
  // without writing to held.
  for (int32_t type : {ContentType(4), ContentType(kCustom, 9), ContentType(200)}) {
    EXPECT_EQ(pm_->PM_GetText(&held, 0, type), 0);
    EXPECT_EQ(held, before);
  }
  EXPECT_EQ(pm_->PM_GetImage(&held, 0, ContentType(kExtra, 3)), 0);
  EXPECT_EQ(pm_->PM_GetFont(&held, 0, ContentType(7)), 0);
  EXPECT_EQ(held, before);
  // A null variable makes each of the three request kinds fail.
  EXPECT_EQ(pm_->PM_GetImage(nullptr, 0, ContentType(kBackground)), 0);
  EXPECT_EQ(pm_->PM_GetText(nullptr, 0, ContentType(1)), 0);
  EXPECT_EQ(pm_->PM_GetFont(nullptr, 0, ContentType(1)), 0);
  pm_->PM_FreeList(nullptr);
  pm_->PM_FreeList(&held);
  EXPECT_EQ(held, nullptr);
}

TEST_F(PmContentTest, SwitchValues) {
  // Number entry 2 holds 1, 2, 1: type 1 reads byte 2, type 3 byte 1 (only 0 or 1 count), others byte 0.
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {3, 0}, {5, 1}, {0, 1}, {-7, 1}};
  for (auto [type, expected] : cases) EXPECT_EQ(pm_->PM_GetPromSwitch(type), expected) << type;
}

struct UrlCase {
  int32_t usr, license, type;
  std::u16string expected;
};

TEST_F(PmContentTest, UrlParametersAndPlaceholders) {
  // Version and insurer texts go in as addresses and fill ver= and the first insur= only.
  std::u16string version = u"12.3.4.5", insur = u"tag";
  SetText(u"sVersion", version);
  SetText(u"sInsur", insur);
  const UrlCase cases[] = {
      {2, 1, 1, u"https://x.test/?a=1&usr=2&ver=12.3.4.5&k=icon"},
      {3, 1, 2, u"&usr=&x=1"},  // a parameter at the very start stays as it is
      {4, 1, 2, u"https://x.test/?A&usr=4&type=free&n=tiptip"},
      {4, 5, 1, u"https://x.test/?A&usr=4&type=exp&n=iconicon"},
      {5, 6, 9, u"https://x.test/?q&insur=tag&insur=&ver=12.3.4.5"},
      {6, 1, 1, u""},  // no URL for this host
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "usr " << c.usr << " licence " << c.license);
    // Each case reloads, so the new user and licence numbers are read.
    SetNumber(u"nUsr", c.usr);
    SetNumber(u"nLicense", c.license);
    ASSERT_TRUE(Reload());
    // Only filled parameter names are lowercased, with USR and Type becoming usr and type, and a
    // lone A stays as it is.
    EXPECT_EQ(Str(pm_->PM_GetUrl(c.type)), c.expected);
  }
}

TEST_F(PmContentTest, StatisticsText) {
  EXPECT_EQ(Str(pm_->PM_GetStat(1)), u"stat=icon&b=icon");
  EXPECT_EQ(Str(pm_->PM_GetStat(2)), u"stat=tip&b=tip");
  // -100 counts as any type other than 1.
  EXPECT_EQ(Str(pm_->PM_GetStat(-100)), u"stat=tip&b=tip");
}

// Each of the two keeps its own text: a statistics text does not end the
// URL handed out before it, nor the other way round.
TEST_F(PmContentTest, UrlAndStatisticsTextsOutliveEachOther) {
  SetNumber(u"nUsr", 2);
  SetNumber(u"nLicense", 1);
  ASSERT_TRUE(Reload());
  const ZvxChar* url = pm_->PM_GetUrl(1);
  const std::u16string url_text = Str(url);
  ASSERT_GT(url_text.size(), 16u) << "a text of its own allocation";
  EXPECT_EQ(Str(pm_->PM_GetStat(2)), u"stat=tip&b=tip");
  // The earlier URL text can still be read after a statistics request.
  EXPECT_EQ(Str(url), url_text);
  const ZvxChar* stat = pm_->PM_GetStat(1);
  pm_->PM_GetUrl(2);
  // Likewise, the statistics text survives a later URL request.
  EXPECT_EQ(Str(stat), u"stat=icon&b=icon");
}

// Image bytes stay valid across later requests; texts until the next text
// or font request.
TEST_F(PmContentTest, ImageBytesOutliveLaterRequests) {
  ZvxList* image = nullptr;
  ASSERT_EQ(pm_->PM_GetImage(&image, 0, ContentType(kBackground)), 1);
  ZvxList* text = nullptr;
  ASSERT_EQ(pm_->PM_GetText(&text, 0, ContentType(kCustom, 1)), 1);  // grows the scratch buffer
  ZvxList* font = nullptr;
  ASSERT_EQ(pm_->PM_GetFont(&font, 0, ContentType(4)), 1);
  EXPECT_EQ(TextAt(font, u"szFontName"), u"Arial");
  // The image bytes are read after the text and font requests have reused the scratch buffer.
  EXPECT_EQ(BytesAt(image, u"pData", 2), (std::vector<uint8_t>{2, 2}));
  // PM_FreeList clears the loop's copy of each pointer, not image, text or font themselves.
  for (ZvxList* list : {image, text, font}) pm_->PM_FreeList(&list);
}

}  // namespace
}  // namespace zvxpp_host_test
