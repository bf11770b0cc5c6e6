// HD content through the C ABI: every list's exact lines, texts, URLs and
// statistics texts, with and without an engine.
#include "hd_fixture.h"

namespace zvxpp_host_test {
namespace {

using Lines = std::vector<std::string>;
using zvxpp::testing::HdWindowFixture;

// Image lines of an entry with no images: a length of 0 and an address of 0 for each of the
// normal, hover and press states. ImageLines gives the same six lines when every pair has image
// -1.
const Lines kNoImages = {"len_normal=0", "img_normal=0", "len_hover=0", "img_hover=0", "len_press=0", "img_press=0"};

// Concatenates the line lists in the order given. Expected lists are compared as whole vectors, so
// the order of the pieces must match the order in which the library writes its lines.
Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Builds the len_/img_ pair for normal, hover and press, in that order. Any negative image index
// gives "0", matching what ReadLines writes for a null address. The vector must hold at least
// three pairs, because it is indexed without a check. Example: ("close_", {{3, 2}, ...}) starts
// with "len_close_normal=3" and "img_close_normal=image2", since image 2 of TestImages is 3 bytes
// long.
Lines ImageLines(const std::string& infix, std::vector<std::pair<int, int>> images) {
  Lines lines;
  const char* states[] = {"normal", "hover", "press"};
  for (size_t i = 0; i < 3; ++i) {
    const auto [len, image] = images[i];
    lines.push_back("len_" + infix + states[i] + "=" + std::to_string(len));
    lines.push_back("img_" + infix + states[i] + "=" + (image < 0 ? "0" : "image" + std::to_string(image)));
  }
  return lines;
}

// Banner lines when nothing sets them: ten layout lines, the six empty image lines, then four
// caption layout lines.
const Lines kInitialBanner = Join({{"len_bg=0", "img_bg=0", "nLeftC=0", "nRightC=0", "nType=0", "bAutoTop=True",
                                    "nTop=0", "nRight=0", "bShowEnterCode=False", "nTop2=0"},
                                   kNoImages,
                                   {"nLeftS=0", "bAutoTopS=True", "nTopT=0", "nTopD=0"}});
// New-banner lines are the banner lines followed by the close button's empty image lines and seven
// close layout lines.
const Lines kInitialNewBanner = Join({kInitialBanner, ImageLines("close_", {{0, -1}, {0, -1}, {0, -1}}),
                                      {"nTypeClose=0", "bAutoTopClose=True", "nTopClose=0", "nRightClose=0",
                                       "bAutoTopDescClose=True", "nTopDescClose=0", "nLeftDescClose=0"}});
// Font lines reported when no font is found: all colours 0, size -11, no styles and the name
// "Tahoma".
const Lines kInitialFont = {"nNormalColor=0", "nHoverColor=0", "nDownColor=0",    "nFontSize=-11",
                            "bBold=False",    "bUnderline=False", "bItalic=False", "szFontName=\"Tahoma\"",
                            "nUnderlineType=0"};

// No configuration is loaded here. Each list getter still fills its list with the initial lines,
// and the scalar queries answer with empty text, 0 or -1.
TEST_F(HdHostTest, WithoutEngineListsHoldTheInitialValues) {
  ZvxList* list = nullptr;
  hd_->HD_GetIcon(&list, 0);
  EXPECT_EQ(ReadLines(list), kNoImages);
  hd_->HD_GetBanner(&list, 0);
  EXPECT_EQ(ReadLines(list), kInitialBanner);
  hd_->HD_GetNewBanner(&list, 0);
  EXPECT_EQ(ReadLines(list), kInitialNewBanner);
  EXPECT_EQ(hd_->HD_GetFontInfo(&list, 0, 0, 0), 0);
  EXPECT_EQ(ReadLines(list), kInitialFont);

  // A NULL list variable receives nothing.
  hd_->HD_GetIcon(nullptr, 0);
  hd_->HD_GetNewBanner(nullptr, 0);
  EXPECT_EQ(hd_->HD_GetFontInfo(nullptr, 0, 0, 0), 0);

  // -1 is the round reported for a slot with no chosen node.
  EXPECT_EQ(Text(hd_->HD_GetText(1, 0)), "");
  EXPECT_EQ(Text(hd_->HD_GetUrl(1)), "");
  EXPECT_EQ(Text(hd_->HD_GetStat(1)), "");
  EXPECT_EQ(hd_->HD_IsShowIcon(), 0);
  EXPECT_EQ(hd_->HD_GetCurrentPopWindowRound(1), -1);
  EXPECT_EQ(hd_->HD_GetClickedState(1), 0);
  EXPECT_EQ(hd_->HD_WriteShowW(1), 0);
  EXPECT_EQ(hd_->HD_ReadNewBannerCloseR(3), 0);
}

// Each case loads one icon node at position 2 with its own button image entries and reads the icon
// list for the given flag4.
TEST_F(HdHostTest, IconLines) {
  struct Case {
    const char* name;
    BlockListFixture btn_img;
    int32_t flag4;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"three images", {{kAny, {0, 0, 1, 0, 2, 0}}}, 0, ImageLines("", {{5, 0}, {7, 1}, {3, 2}})},
      // Bytes past the entry's end are unset: no hover or pressed image.
      {"short entry", {{kAny, {2, 0, 1}}}, 0, ImageLines("", {{3, 2}, {0, -1}, {0, -1}})},
      {"unset and missing images", {{kAny, {0xFF, 0xFF, 9, 0, 1, 0}}}, 0, ImageLines("", {{0, -1}, {0, -1}, {7, 1}})},
      {"flag4 picks its entry", {{kAny, {0, 0, 0, 0, 0, 0}}, {Key(255, 255, 255, 7), {1, 0, 1, 0, 1, 0}}}, 7,
       ImageLines("", {{7, 1}, {7, 1}, {7, 1}})},
      {"flag4 falls back to 0", {{kAny, {0, 0, 0, 0, 0, 0}}, {Key(255, 255, 255, 7), {1, 0, 1, 0, 1, 0}}}, 3,
       ImageLines("", {{5, 0}, {5, 0}, {5, 0}})},
      {"another language only", {{Key(1, 255, 255), {0, 0, 0, 0, 0, 0}}}, 0, kNoImages},
  };
  // Unloading first makes each case load its own file and walk again, so no choice from an earlier
  // case carries over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_->HD_UnLoad();
    HdNodeFixture icon = Node(2, 1, 1, {NeedFixture{}});
    icon.window.btn_img = c.btn_img;
    Load({icon});
    // HD_GetIcon reports the window of the chosen icon node, so the slot must have been chosen
    // before the list means anything.
    ASSERT_EQ(hd_->HD_IsShowIcon(), 1);
    ZvxList* list = nullptr;
    hd_->HD_GetIcon(&list, c.flag4);
    EXPECT_EQ(ReadLines(list), c.expected);
  }
}

// A banner window that sets every field, and the lines it gives.
HdWindowFixture FullBannerWindow() {
  HdWindowFixture w;
  w.bg_img = {{kAny, {0, 0, 40, 0, 0xFF, 0xFF}}};
  w.btn_img = {{kAny, {1, 0, 2, 0, 0xFF, 0xFF}}};
  w.btn_text = {{kAny, {12, 0, 0, 5, 0, 6, 0, 0, 9, 0, 10, 0, 0, 13, 0, 0, 17, 0}}};  // the layout block
  w.btn_font.pos = {{kAny, {1, 30, 0, 0, 0, 0, 0}}};
  w.enter_font.pos = {{kAny, {0, 0, 40, 0, 0, 0, 1}}};
  w.btn_close_font.pos = {{kAny, {1, 5, 0, 0, 0, 0, 0}}};
  w.btn_close_img = {{kAny, {2, 0, 2, 0, 0, 0}}};
  return w;
}
// Banner lines of FullBannerWindow. They also open the expected new-banner lines for the same
// window.
const Lines kFullBanner = Join({{"len_bg=5", "img_bg=image0", "nLeftC=40", "nRightC=0", "nType=1", "bAutoTop=False",
                                 "nTop=9", "nRight=30", "bShowEnterCode=True", "nTop2=40"},
                                ImageLines("", {{7, 1}, {3, 2}, {0, -1}}),
                                {"nLeftS=12", "bAutoTopS=False", "nTopT=5", "nTopD=6"}});

// Contrasts a window that sets every banner field, one whose entries are too short, and an empty
// window that gives the initial lines.
TEST_F(HdHostTest, BannerLines) {
  HdWindowFixture short_layout;
  short_layout.btn_text = {{kAny, {1, 0, 1, 2, 0, 3, 0}}};  // 7 bytes: no byte 7, no top
  short_layout.btn_font.pos = {{kAny, {2, 0xFF, 0xFF}}};
  short_layout.bg_img = {{kAny, {2, 0}}};
  struct Case {
    const char* name;
    HdWindowFixture window;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"every field", FullBannerWindow(), kFullBanner},
      {"short entries", short_layout,
       Join({{"len_bg=3", "img_bg=image2", "nLeftC=0", "nRightC=0", "nType=0", "bAutoTop=True", "nTop=0", "nRight=0",
              "bShowEnterCode=False", "nTop2=0"},
             kNoImages,
             {"nLeftS=1", "bAutoTopS=True", "nTopT=2", "nTopD=3"}})},
      {"empty window", HdWindowFixture{}, kInitialBanner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_->HD_UnLoad();
    HdNodeFixture banner = Node(3, 1, 1, {NeedFixture{}});
    banner.window = c.window;
    Load({banner});
    // HD_GetBanner reports the chosen banner node, so the case is only meaningful once the banner
    // slot is taken.
    ASSERT_EQ(hd_->HD_IsShowBanner(), 1);
    ZvxList* list = nullptr;
    hd_->HD_GetBanner(&list, 0);
    EXPECT_EQ(ReadLines(list), c.expected);
  }
}

// The same full window placed at position 8 and at position 3 shows that only a new-banner node
// fills the new-banner list.
TEST_F(HdHostTest, NewBannerLines) {
  HdNodeFixture full = Node(8, 1, 1, {NeedFixture{}});
  full.window = FullBannerWindow();
  HdNodeFixture banner_only = Node(3, 1, 1, {NeedFixture{}});
  banner_only.window = FullBannerWindow();
  struct Case {
    const char* name;
    HdNodeFixture node;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"every field", full,
       Join({kFullBanner, ImageLines("close_", {{3, 2}, {3, 2}, {5, 0}}),
             {"nTypeClose=1", "bAutoTopClose=False", "nTopClose=17", "nRightClose=5", "bAutoTopDescClose=False",
              "nTopDescClose=13", "nLeftDescClose=10"}})},
      {"only the banner slot is chosen", banner_only, kInitialNewBanner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api_->HD_UnLoad();
    Load({c.node});
    // This call is made only for its walk. Its answer is not checked because the banner-only case
    // has no new-banner node.
    hd_->HD_IsShowNewBanner();
    ZvxList* list = nullptr;
    hd_->HD_GetNewBanner(&list, 0);
    EXPECT_EQ(ReadLines(list), c.expected);
  }
  // New-banner fonts need a new-banner node; the name stays "Tahoma".
  ZvxList* list = nullptr;
  EXPECT_EQ(hd_->HD_GetFontInfo(&list, 0, 4, 0), 0);
  EXPECT_EQ(ReadLines(list), kInitialFont);
}

// Gives the size at index i the flag i, so dIndex selects a size. Name, colour and bold sit at
// flag 0, and an underline list is added only on request.
TextBlockFixture FontBlock(std::vector<uint8_t> sizes, std::u16string_view name, bool underline_list,
                           uint8_t underline) {
  TextBlockFixture block;
  for (size_t i = 0; i < sizes.size(); ++i) block.font_size.push_back({static_cast<uint32_t>(i), {sizes[i]}});
  block.font_name = {{0, Utf16Bytes(name)}};
  block.font_color = {{0, {0x21, 0x16, 0x0B, 0xFF, 0x11, 0x22, 0x33, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}}};
  block.font_bold = {{0, {1}}};
  if (underline_list) block.underline = {{0, {underline}}};
  return block;
}

// Caption blocks are looked up by flag, so their entries carry the any-key.
TextBlockFixture Caption(std::u16string_view name, bool underline_list, uint8_t underline) {
  TextBlockFixture block = FontBlock({12}, name, underline_list, underline);
  // Every list is covered, underline included, so that the any-key lookup finds each entry.
  for (auto* list : {&block.font_size, &block.font_name, &block.font_color, &block.font_bold, &block.underline}) {
    for (auto& entry : *list) entry.flag = kAny;
  }
  return block;
}

// Loads a banner and a new banner, each carrying several font blocks, then asks HD_GetFontInfo for
// every nType/dIndex pair in the cases.
TEST_F(HdHostTest, FontLines) {
  HdNodeFixture banner = Node(3, 1, 1, {NeedFixture{}});
  banner.window.title_fonts = {{kAny, FontBlock({14, 16, 18}, u"Arial", false, 0)}};
  banner.window.enter_font = Caption(u"Courier", true, 1);
  HdNodeFixture new_banner = Node(8, 1, 1, {NeedFixture{}});
  new_banner.window.desc_close_font = Caption(u"Georgia", true, 2);
  new_banner.window.btn_close_font = Caption(u"Verdana", false, 0);
  Load({banner, new_banner});
  ASSERT_EQ(hd_->HD_IsShowBanner(), 1);
  ASSERT_EQ(hd_->HD_IsShowNewBanner(), 1);

  // Expected lines for a found font. The colours are those of FontBlock, and callers pass the size
  // already negated (14 becomes -14).
  auto font = [](int size, std::string name, bool bold, const char* underline, int underline_type) {
    return Lines{"nNormalColor=2168331", "nHoverColor=1122867",
                 "nDownColor=0",         "nFontSize=" + std::to_string(size),
                 bold ? "bBold=True" : "bBold=False", std::string("bUnderline=") + underline,
                 "bItalic=False",        "szFontName=\"" + name + "\"",
                 "nUnderlineType=" + std::to_string(underline_type)};
  };
  struct Case {
    int32_t type, index;
    ZvxBool found;
    Lines expected;
  };
  // Index 3 of type 0 is past the three title sizes, so it is not found. Types 10 and -1 are out
  // of range.
  const std::vector<Case> cases = {
      {0, 0, 1, font(-14, "Arial", true, "False", 0)},
      // The third font of the block has a size only.
      {0, 2, 1,
       {"nNormalColor=0", "nHoverColor=0", "nDownColor=0", "nFontSize=-18", "bBold=False", "bUnderline=False",
        "bItalic=False", "szFontName=\"Tahoma\"", "nUnderlineType=0"}},
      {0, 3, 0, kInitialFont},
      {1, 0, 0, kInitialFont},  // no description fonts
      {3, 0, 1, font(-12, "Courier", true, "False", 0)},  // only the close description is underlined
      {9, 0, 1, font(-12, "Georgia", true, "True", 2)},
      {8, 0, 1, font(-12, "Verdana", true, "False", 0)},
      {10, 0, 0, kInitialFont},
      {-1, 0, 0, kInitialFont},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "nType " << c.type << " dIndex " << c.index);
    ZvxList* list = nullptr;
    // The return value says whether the font was found. The list is filled either way, with the
    // initial lines when it was not.
    EXPECT_EQ(hd_->HD_GetFontInfo(&list, 0, c.type, c.index), c.found);
    EXPECT_EQ(ReadLines(list), c.expected);
  }
}

// Loads one node in each of the three slots and maps text kinds 0 to 10 onto their captions. Kinds
// 11 and -1 give empty text.
TEST_F(HdHostTest, TextsOfEveryKind) {
  auto caption = [](std::u16string_view text) {
    TextBlockFixture block;
    block.text = {{kAny, Utf16Bytes(text)}};
    return block;
  };
  HdNodeFixture icon = Node(2, 1, 1, {NeedFixture{}});
  // The second entry is keyed for language 1, so the default host still gets "Icon".
  icon.window.btn_text = {{kAny, Utf16Bytes(u"Icon")}, {Key(1, 255, 255), Utf16Bytes(u"Symbol")}};
  HdNodeFixture banner = Node(3, 1, 1, {NeedFixture{}});
  banner.window.title_text = {{kAny, Utf16Bytes(u"50% %s off")}};
  banner.window.desc_text = {{kAny, Utf16Bytes(u"BD")}};
  banner.window.btn_font = caption(u"BB");
  banner.window.enter_font = caption(u"BE");
  HdNodeFixture new_banner = Node(8, 1, 1, {NeedFixture{}});
  HdWindowFixture& w = new_banner.window;
  w.title_text = {{kAny, Utf16Bytes(u"NT")}};
  w.desc_text = {{kAny, Utf16Bytes(u"ND")}};
  w.btn_font = caption(u"NB");
  w.enter_font = caption(u"NE");
  w.btn_close_font = caption(u"NC");
  w.desc_close_text = {{kAny, Utf16Bytes(u"NX")}};
  Load({icon, banner, new_banner});
  ASSERT_EQ(hd_->HD_IsShowIcon(), 1);
  ASSERT_EQ(hd_->HD_IsShowNewBanner(), 1);

  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "Icon"}, {1, "50% %s off"}, {2, "BD"}, {3, "BB"}, {4, "BE"}, {5, "NT"},
      {6, "ND"},   {7, "NB"},         {8, "NE"}, {9, "NC"}, {10, "NX"}, {11, ""}, {-1, ""},
  };
  // The "%s" in "50% %s off" comes back unchanged, so the text is not treated as a format string.
  for (const auto& [ch, expected] : cases) EXPECT_EQ(Text(hd_->HD_GetText(ch, 0)), expected) << "kind " << ch;

  // A German host gets its own caption.
  std::u16string german = u"de";
  // The language is handed over as the address of the text. Reloading with a null path and the
  // changed description then picks the entry keyed for language 1.
  api_->NVL_SetValue(description_, u"sLan", zvxpp_host::AddressOf(german).c_str());
  ASSERT_EQ(api_->HD_LoadConfig(nullptr, description_), 1);
  EXPECT_EQ(Text(hd_->HD_GetText(0, 0)), "Symbol");
}

// Parameter names in the URL are matched regardless of case: "&USR=" comes back as "&usr=3". The
// version and the first of the types ("free") are filled in, while insur stays empty.
TEST_F(HdHostTest, UrlAndStatisticsTexts) {
  HdNodeFixture icon = Node(2, 1, 1, {NeedFixture{}});
  icon.url.urls = {{kAny, Utf8Bytes("https://x.test/a?q=1&USR=&ver=&insur=&type=&p=*%s")}};
  icon.url.types = {Utf8Bytes("free;trial")};
  icon.stats = {{kAny, Utf8Bytes("s=*;*%n")}};
  HdNodeFixture banner = Node(3, 1, 1, {NeedFixture{}});
  banner.url.urls = {{kAny, Utf8Bytes("&usr=&ver=")}};
  Load({icon, banner});
  ASSERT_EQ(hd_->HD_IsShowIcon(), 1);

  struct Case {
    const char* product;
    int32_t type;
    std::string url, stat;
  };
  // For product "0" every "*" in the URL and statistics texts becomes "kal", and for product "6"
  // it becomes empty. "%s" and "%n" are kept as they are. Types 3 and 4 have no node behind them.
  const std::vector<Case> cases = {
      {"0", 1, "https://x.test/a?q=1&usr=3&ver=1.0.0.0&insur=&type=free&p=kal%s", "s=kal;kal%n"},
      {"6", 1, "https://x.test/a?q=1&usr=3&ver=1.0.0.0&insur=&type=free&p=%s", "s=;%n"},  // no product word
      {"0", 2, "&usr=&ver=1.0.0.0", ""},  // a parameter at the very start stays as it is
      {"0", 3, "", ""},
      {"0", 4, "", ""},
  };
  // nUsr is set once. Each case changes nPt and reloads with a null path so the new product takes
  // effect before the texts are read.
  api_->NVL_SetValue(description_, u"nUsr", u"3");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "product " << c.product << " nType " << c.type);
    api_->NVL_SetValue(description_, u"nPt", zvxpp_host::U16(c.product).c_str());
    ASSERT_EQ(api_->HD_LoadConfig(nullptr, description_), 1);
    EXPECT_EQ(Text(hd_->HD_GetUrl(c.type)), c.url);
    EXPECT_EQ(Text(hd_->HD_GetStat(c.type)), c.stat);
  }
}

}  // namespace
}  // namespace zvxpp_host_test
