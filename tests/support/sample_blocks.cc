/*
 * Builds sample container content for tests: window fixtures filled with entries under the kEn and
 * kDe flags, a hand-assembled text block, and byte images of an image store, a URL block and a
 * stat block. Text, Fonts and Caption make the text-block fixtures that fill the windows, while
 * ByteBuilder writes the raw blocks field by field in order. Several entries are sized to need a
 * two-byte length, share a flag or repeat a value, so readers meet those cases.
 */
#include "support/sample_blocks.h"

#include <string>

#include "container/block.h"

namespace zvxpp::testing {
namespace {

// The two flags differ, so fixtures can carry entries under more than one flag.
const uint32_t kEn = MakeFlag(0, 255, 255, 0);
const uint32_t kDe = MakeFlag(1, 255, 255, 0);
const uint32_t kAny3 = 0xFFFFFF;  // three-byte key of text block entries

// Encoded through ByteBuilder, so fixtures and hand-built blocks encode text the same way.
std::vector<uint8_t> Utf16(std::u16string_view text) { return ByteBuilder().Utf16(text).bytes(); }
// The string's raw bytes, with no terminator.
std::vector<uint8_t> Utf8Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Sets every attribute of one text entry under the same flag; the default flag equals kAny3.
TextBlockFixture Text(std::u16string_view text, uint32_t flag = 0xFFFFFF) {
  TextBlockFixture block;
  block.pos = {{flag, {1, 0, 2, 0, 3, 0, 0}}};
  block.text = {{flag, Utf16(text)}};
  block.font_size = {{flag, {12}}};
  block.font_name = {{flag, Utf16(u"Arial")}};
  block.font_color = {{flag, std::vector<uint8_t>(12, 0x10)}};
  block.font_bold = {{flag, {1}}};
  block.underline = {{flag, {2}}};
  return block;
}

// A font block holding fonts by position: one entry per size given.
TextBlockFixture Fonts(std::vector<uint8_t> sizes, std::u16string_view name) {
  TextBlockFixture block;
  // Font i is keyed by its position i, not by a flag; name, color and bold exist only for position
  // 0.
  for (size_t i = 0; i < sizes.size(); ++i) block.font_size.push_back({static_cast<uint32_t>(i), {sizes[i]}});
  block.font_name = {{0, Utf16(name)}};
  block.font_color = {{0, std::vector<uint8_t>(12, 0)}};
  block.font_bold = {{0, {1}}};
  return block;
}

// Only position, text and, when asked, underline are set; every other attribute stays empty.
TextBlockFixture Caption(std::u16string_view text, std::vector<uint8_t> pos, bool underline) {
  TextBlockFixture block;
  block.pos = {{kAny3, std::move(pos)}};
  block.text = {{kAny3, Utf16(text)}};
  if (underline) block.underline = {{kAny3, {1}}};
  return block;
}

}  // namespace

PmWindowFixture FullPmWindow() {
  PmWindowFixture w;
  // The background images differ by flag, so a lookup by flag can be checked.
  w.bg_img = {{kEn, {3, 0}}, {kDe, {4, 0}}};
  w.is_btn = 1;
  w.btn_img = {{kEn, {5, 0, 6, 0, 7, 0}}};
  w.btn_text = Text(u"Buy now");
  w.down_nums = {{kEn, std::vector<uint8_t>(32, 9)}};
  w.is_buy = 1;
  w.buy_text = Text(u"Purchase");
  w.is_cls = 1;
  w.cls_img = {{kEn, {8, 0, 9, 0, 10, 0}}};
  w.cls_pos = {{kEn, {100, 0, 4, 0, 0, 0, 0}}};
  w.cls_hint = {{kEn, Utf16(std::u16string(150, u'h'))}};  // needs the 2-byte length
  w.is_cls_char = 1;
  w.cls_text = Text(u"Close");
  w.is_title = 1;
  w.title_text = Text(u"Title");
  // Custom texts sit at positions 0 and 1 under kEn but only at position 0 under kDe.
  w.custom_texts = {{kEn, {Text(u"first", 0), Text(u"second", 1)}}, {kDe, {Text(u"erste", 0)}}};
  // kDe holds an empty icon list, giving a flag with no entries.
  w.icons = {{kEn, {std::vector<uint8_t>(20, 0xFF), {11, 0, 12, 0, 13, 0, 14, 0, 15, 0}}}, {kDe, {}}};
  w.extra_data = Text(u"extra");
  TimerFixture timer;
  timer.type = 2;
  timer.on_close = 1;
  timer.time = 600;
  timer.extra[0] = 30;
  // The timer font keeps Text's other attributes but has an empty text and, after the next line,
  // no underline.
  timer.font = Text(u"", kEn);
  timer.font.underline.clear();
  timer.flag = kEn;
  // A copy that differs only in time, so two timers share one flag.
  TimerFixture second = timer;
  second.time = 60;
  w.timers = {{kEn, {timer, second}}};
  w.is_turntable = 1;
  w.turn_orseque = {{kEn, std::vector<uint8_t>(7, 1)}};
  w.turntable = {{kEn, std::vector<uint8_t>(12, 2)}};
  w.turntable_pos = {{kEn, std::vector<uint8_t>(24, 3)}};
  w.bg_animation = {{kEn, {4, 4, 4, 4}}};
  return w;
}

HdWindowFixture FullHdWindow() {
  HdWindowFixture w;
  w.bg_img = {{kEn, {1, 0, 10, 0, 20, 0}}};
  w.btn_img = {{kEn, {2, 0, 3, 0, 4, 0}}, {kDe, {5, 0, 6, 0, 7, 0}}};
  w.title_text = {{kEn, Utf16(u"Title")}};
  w.desc_text = {{kEn, Utf16(std::u16string(200, u'd'))}};  // needs the 2-byte length
  w.btn_text = {{kEn, std::vector<uint8_t>(64, 0)}};
  // kEn appears twice, so two font blocks share one flag.
  w.title_fonts = {{kEn, Fonts({14, 16}, u"Arial")}, {kEn, Fonts({99}, u"Shadowed")}, {kDe, Fonts({9}, u"Verdana")}};
  w.desc_fonts = {{MakeFlag(255, 255, 255, 0), Fonts({10}, u"Segoe")}};
  w.btn_font = Caption(u"Open", {1, 30, 0, 0, 0, 0, 0}, false);
  w.enter_font = Caption(u"Code", {0, 0, 40, 0, 0, 0, 1}, true);
  w.banner_type = {{kEn, {2}}};
  w.btn_close_img = {{kEn, {8, 0, 9, 0, 10, 0}}};
  w.btn_close_font = Caption(u"Close", {1, 5, 0, 0, 0, 0, 0}, false);
  w.desc_close_text = {{kEn, Utf16(u"Never again")}};
  // An empty caption with an empty position, underlined.
  w.desc_close_font = Caption(u"", {}, true);
  return w;
}

// Each part is a count and then, per entry, a three-byte key, a length and the data. The text
// length takes two bytes and the others one, so "Arial" (5 units) gets length 10. The text part
// counts 2, hence the second entry under kAny.
ByteBuilder HandWrittenTextBlock(bool underline, const std::vector<uint8_t>& text) {
  ByteBuilder b;
  b.U16(1).U24(0x020100).U8(7).Raw({10, 0, 20, 0, 5, 0, 1});         // position
  b.U16(2).U24(0x020100).U16(static_cast<uint32_t>(text.size())).Raw(text);  // texts
  b.U24(kAny).U16(2).Raw({'x', 0});
  b.U16(1).U24(0x020100).U8(1).U8(14);                               // size
  b.U16(1).U24(kAny).U8(10).Utf16(u"Arial");                         // name
  b.U16(1).U24(0x020100).U8(12).U32(0x112233).U32(0x445566).U32(0x778899);
  b.U16(1).U24(0x020100).U8(1).U8(1);                                // bold
  if (underline) b.U16(1).U24(0x020100).U8(1).U8(2);
  return b;
}

// Four 32-bit header fields give the flag and the byte lengths of the data, the digest and the
// name; the name length counts two bytes per UTF-16 unit, so u"Büro.png" gives 16.
ByteBuilder& AddImage(ByteBuilder& b, uint32_t flag, const std::vector<uint8_t>& bytes, std::string_view md5,
                      std::u16string_view name) {
  b.U32(flag).U32(static_cast<uint32_t>(bytes.size())).U32(static_cast<uint32_t>(md5.size()));
  b.U32(static_cast<uint32_t>(name.size() * 2)).Raw(bytes).Utf8(md5).Utf16(name);
  return b;
}

std::vector<uint8_t> SampleImageStore() {
  const std::vector<uint8_t> abc = Utf8Bytes("abc");
  constexpr std::string_view kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";
  ByteBuilder b;
  // The count matches the three AddImage calls below.
  b.U16(3);
  AddImage(b, 7, abc, kAbcDigest, u"Büro.png");
  AddImage(b, 0x80000002u, abc, kAbcDigest, u"copy.png");  // same digest
  AddImage(b, 0, {}, "", u"");                             // no buffer
  return b.bytes();
}

std::vector<uint8_t> SampleUrlBlock() {
  // The 24-character prefix plus 276 characters make the 300 bytes.
  const std::string long_url = "https://example.com/p?x=" + std::string(276, 'a');  // 300 bytes
  // The third URL reuses the first URL's flag, and the type list ends with an empty entry.
  return ByteBuilder()
      .U16(3)  // URL list: count 2, flag 3, len 2
      .Block(MakeFlag(2, 1, 0), 3, Utf8Bytes("https://e.com/?usr=&ver=*"), 2)
      .Block(MakeFlag(255, 255, 255), 3, Utf8Bytes(long_url), 2)
      .Block(MakeFlag(2, 1, 0), 3, Utf8Bytes("duplicate"), 2)
      .U8(2)  // type list: count 1, no flag, len 1
      .Block(0, 0, Utf8Bytes("trial;buy"), 1)
      .Block(0, 0, {}, 1)
      .bytes();
}

// The second entry is non-ASCII; in UTF-8, "Grüße" is 7 bytes for 5 characters.
std::vector<uint8_t> SampleStatBlock() {
  return ByteBuilder()
      .U16(2)  // count 2, flag 3, len 1
      .Block(MakeFlag(0, 3, 1), 3, Utf8Bytes("stat=*&p=1"), 1)
      .Block(MakeFlag(255, 3, 255), 3, Utf8Bytes("Grüße"), 1)
      .bytes();
}

}  // namespace zvxpp::testing
