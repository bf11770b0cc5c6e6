/*
 * Builds configuration-file bytes for tests. ByteBuilder appends little-endian numbers, raw bytes
 * and text, and the Write* functions turn fixture structs into fields in a fixed order, each
 * writing only through the ByteBuilder it is given. BuildWholeConfig lays out the image store, the
 * PM nodes, the run list, an optional HD section and any trailing bytes. BuildConfigFile then puts
 * a 20-byte header and a 36-byte marker in front of them. SampleConfigFixture gives one filled-in
 * fixture with most optional sections present.
 */
#include "support/config_builder.h"

namespace zvxpp::testing {

// Writes the lowest `width` bytes of v, least significant first; N(0x01020304, 3) appends 04 03 02
// and drops the 01, and a width of 0 appends nothing.
ByteBuilder& ByteBuilder::N(uint32_t v, int width) {
  for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  return *this;
}

ByteBuilder& ByteBuilder::Raw(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ByteBuilder& ByteBuilder::Fill(size_t count, uint8_t value) {
  bytes_.insert(bytes_.end(), count, value);
  return *this;
}

// The string's bytes go in as they are, with no length prefix and no terminator.
ByteBuilder& ByteBuilder::Utf8(std::string_view text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return *this;
}

// Each UTF-16 unit becomes two little-endian bytes through U16, with no terminator; u"Go" gives 47
// 00 6F 00.
ByteBuilder& ByteBuilder::Utf16(std::u16string_view text) {
  for (char16_t c : text) U16(c);
  return *this;
}

// A flag of flag_width bytes (left out entirely when flag_width is 0), then the data length in
// len_width bytes, then the data itself.
ByteBuilder& ByteBuilder::Block(uint32_t flag, int flag_width, const std::vector<uint8_t>& data, int len_width) {
  if (flag_width > 0) N(flag, flag_width);
  N(static_cast<uint32_t>(data.size()), len_width);
  return Raw(data);
}

std::vector<uint8_t> BuildConfigFile(const std::vector<uint8_t>& sections, std::string_view marker,
                                     const HeaderFields& header) {
  ByteBuilder body;
  // The marker is cut or zero-padded to exactly 36 bytes, so the sections always start at offset
  // 56.
  std::string padded(marker.substr(0, 36));
  padded.resize(36, '\0');
  body.Utf8(padded).Raw(sections);
  // The header is 4+2+2+2+2+1+3+4 = 20 bytes, so the default size field counts the whole file,
  // header included.
  uint32_t total = static_cast<uint32_t>(20 + body.size());
  ByteBuilder file;
  // header.size and header.sum can be set to override the computed values. Otherwise sum defaults
  // to add1 + add2, written in 3 bytes.
  file.U32(header.size.value_or(total))
      .U16(header.num1)
      .U16(header.add1)
      .U16(header.num2)
      .U16(header.add2)
      .U8(header.num3)
      .U24(header.sum.value_or(static_cast<uint32_t>(header.add1) + header.add2))
      .U32(header.num4)
      .Append(body);
  return file.bytes();
}

}  // namespace zvxpp::testing

namespace zvxpp::testing {

// A count of count_width bytes, then each block with its flag and length widths; an empty list
// writes only a zero count.
void WriteBlockList(ByteBuilder& out, const BlockListFixture& list, int count_width, int flag_width, int len_width) {
  out.N(static_cast<uint32_t>(list.size()), count_width);
  for (const auto& block : list) out.Block(block.flag, flag_width, block.data, len_width);
}

// Every list gets a 2-byte count and 3-byte flags. Only the text list uses 2-byte lengths; the
// rest use 1-byte lengths. The underline list is written only when asked for.
void WriteTextBlock(ByteBuilder& out, const TextBlockFixture& block, bool underline) {
  WriteBlockList(out, block.pos, 2, 3, 1);
  WriteBlockList(out, block.text, 2, 3, 2);
  WriteBlockList(out, block.font_size, 2, 3, 1);
  WriteBlockList(out, block.font_name, 2, 3, 1);
  WriteBlockList(out, block.font_color, 2, 3, 1);
  WriteBlockList(out, block.font_bold, 2, 3, 1);
  if (underline) WriteBlockList(out, block.underline, 2, 3, 1);
}

// Each time pair follows its enable byte only when that byte is exactly 1; any other value writes
// the byte alone. The lists then use a 1-byte count, a 1-byte flag and a 2-byte length.
void WriteNeed(ByteBuilder& out, const NeedFixture& need) {
  out.U8(need.stime_enable);
  if (need.stime_enable == 1) out.U32(need.stime1).U32(need.etime1);
  out.U8(need.stime_enable2);
  if (need.stime_enable2 == 1) out.U32(need.stime2).U32(need.etime2);
  out.U32(need.lang).Raw(need.version).Raw(need.license).Raw(need.trial).Raw(need.usr);
  out.U32(need.full_screen).U32(need.delay_time).U8(need.zvx_promote);
  for (const auto& list : need.lists) WriteBlockList(out, list, 1, 1, 2);
  out.U8(need.tip_pop_window);
}

void WriteTimer(ByteBuilder& out, const TimerFixture& timer) {
  // Three header fields of 1, 1 and 2 bytes, then the fixed extra bytes, a text block without
  // underline, and a 4-byte flag last.
  out.U8(timer.type).U8(timer.on_close).U16(timer.time);
  out.Raw(std::vector<uint8_t>(timer.extra.begin(), timer.extra.end()));
  WriteTextBlock(out, timer.font, false);
  out.U32(timer.flag);
}

// Each is_* byte is always written, but its section follows only when the byte is exactly 1. So
// is_cls_char = 2 writes the byte and no caption. Without with_timers the timer section, count
// included, is left out completely.
void WritePmWindow(ByteBuilder& out, const PmWindowFixture& w, bool with_timers) {
  WriteBlockList(out, w.bg_img, 2, 4, 1);
  out.U8(w.is_btn);
  if (w.is_btn == 1) {
    WriteBlockList(out, w.btn_img, 2, 4, 1);
    WriteTextBlock(out, w.btn_text, false);
    WriteBlockList(out, w.down_nums, 2, 4, 1);
  }
  out.U8(w.is_buy);
  if (w.is_buy == 1) WriteTextBlock(out, w.buy_text, true);
  out.U8(w.is_cls);
  if (w.is_cls == 1) {
    WriteBlockList(out, w.cls_img, 2, 4, 1);
    WriteBlockList(out, w.cls_pos, 2, 4, 1);
    WriteBlockList(out, w.cls_hint, 2, 4, 2);
  }
  out.U8(w.is_cls_char);
  if (w.is_cls_char == 1) WriteTextBlock(out, w.cls_text, true);
  out.U8(w.is_title);
  if (w.is_title == 1) WriteTextBlock(out, w.title_text, false);
  // Custom texts: a 2-byte group count, then per group a 4-byte flag, a 1-byte item count and the
  // text blocks.
  out.U16(static_cast<uint32_t>(w.custom_texts.size()));
  for (const auto& [flag, items] : w.custom_texts) {
    out.U32(flag).U8(static_cast<uint32_t>(items.size()));
    for (const auto& item : items) WriteTextBlock(out, item, false);
  }
  out.U16(static_cast<uint32_t>(w.icons.size()));
  for (const auto& [flag, items] : w.icons) {
    out.U32(flag).U16(static_cast<uint32_t>(items.size()));
    // Each icon is a block with no flag and a 2-byte length, after a 4-byte flag and a 2-byte item
    // count per group.
    for (const auto& item : items) out.Block(0, 0, item, 2);
  }
  WriteTextBlock(out, w.extra_data, false);
  // Only the current revision carries timers: a 2-byte group count, then per group a 4-byte flag
  // and a 1-byte timer count.
  if (with_timers) {
    out.U16(static_cast<uint32_t>(w.timers.size()));
    for (const auto& [flag, timers] : w.timers) {
      out.U32(flag).U8(static_cast<uint32_t>(timers.size()));
      for (const auto& timer : timers) WriteTimer(out, timer);
    }
  }
  out.U8(w.is_turntable);
  if (w.is_turntable == 1) {
    WriteBlockList(out, w.turn_orseque, 2, 4, 1);
    WriteBlockList(out, w.turntable, 2, 4, 1);
    WriteBlockList(out, w.turntable_pos, 2, 4, 1);
    WriteBlockList(out, w.bg_animation, 2, 4, 1);
  }
}

// An HD window has no presence bytes, so every section is always written. The title and
// description font groups each take a 1-byte count and a 4-byte flag per group.
void WriteHdWindow(ByteBuilder& out, const HdWindowFixture& w) {
  WriteBlockList(out, w.bg_img, 2, 4, 1);
  WriteBlockList(out, w.btn_img, 2, 4, 1);
  WriteBlockList(out, w.title_text, 2, 4, 2);
  WriteBlockList(out, w.desc_text, 2, 4, 2);
  WriteBlockList(out, w.btn_text, 2, 4, 2);
  for (const auto* fonts : {&w.title_fonts, &w.desc_fonts}) {
    out.U8(static_cast<uint32_t>(fonts->size()));
    for (const auto& [flag, block] : *fonts) {
      out.U32(flag);
      WriteTextBlock(out, block, false);
    }
  }
  WriteTextBlock(out, w.btn_font, false);
  WriteTextBlock(out, w.enter_font, true);
  WriteBlockList(out, w.banner_type, 2, 4, 1);
  WriteBlockList(out, w.btn_close_img, 2, 4, 1);
  WriteTextBlock(out, w.btn_close_font, false);
  WriteBlockList(out, w.desc_close_text, 2, 4, 2);
  WriteTextBlock(out, w.desc_close_font, true);
}

// URLs use 2-byte counts, 3-byte flags and 2-byte lengths. The type strings follow as flagless
// blocks with 1-byte lengths after a 1-byte count.
void WriteUrl(ByteBuilder& out, const UrlFixture& url) {
  WriteBlockList(out, url.urls, 2, 3, 2);
  out.U8(static_cast<uint32_t>(url.types.size()));
  for (const auto& type : url.types) out.Block(0, 0, type, 1);
}

namespace {

void WriteNeeds(ByteBuilder& out, const std::vector<NeedFixture>& needs) {
  out.U8(static_cast<uint32_t>(needs.size()));
  for (const auto& need : needs) WriteNeed(out, need);
}

void WriteNumsAndNote(ByteBuilder& out, const BlockListFixture& nums, const std::vector<uint8_t>& note) {
  WriteBlockList(out, nums, 1, 1, 2);
  out.Block(0, 0, note, 2);
}

}  // namespace

// A PM node writes its window before its URL and stats.
void WritePmNode(ByteBuilder& out, const PmNodeFixture& node, bool with_timers) {
  out.U8(node.pos).U8(node.round).U8(node.num);
  WriteNeeds(out, node.needs);
  WritePmWindow(out, node.window, with_timers);
  WriteUrl(out, node.url);
  WriteBlockList(out, node.stats, 2, 3, 1);
  WriteNumsAndNote(out, node.nums, node.note);
}

// An HD node adds a 4-byte close_type after its position bytes and writes URL and stats before its
// window, unlike a PM node.
void WriteHdNode(ByteBuilder& out, const HdNodeFixture& node) {
  out.U8(node.pos).U8(node.round).U8(node.num).U32(node.close_type);
  WriteNeeds(out, node.needs);
  WriteUrl(out, node.url);
  WriteBlockList(out, node.stats, 2, 3, 1);
  WriteHdWindow(out, node.window);
  WriteNumsAndNote(out, node.nums, node.note);
}

// All four sizes come before the contents. The name size counts bytes, not units: u"bg.png" has 6
// units, so 12.
void WriteImageStore(ByteBuilder& out, const std::vector<ImageFixture>& images) {
  out.U16(static_cast<uint32_t>(images.size()));
  for (const auto& image : images) {
    out.U32(image.flag)
        .U32(static_cast<uint32_t>(image.data.size()))
        .U32(static_cast<uint32_t>(image.md5.size()))
        .U32(static_cast<uint32_t>(2 * image.name.size()));
    out.Raw(image.data).Utf8(image.md5).Utf16(image.name);
  }
}

std::vector<uint8_t> BuildWholeConfig(const ConfigFixture& config) {
  // 56 = 20 header bytes + 36 marker bytes, the file offset of the first section byte.
  const size_t kSectionsStart = 20 + 36;
  // Timers are written only when the marker equals kCurrentMarker. A fixture with any other marker
  // gets windows without a timer section.
  const bool with_timers = config.marker == kCurrentMarker;
  ByteBuilder sections;
  WriteImageStore(sections, config.images);
  sections.U8(static_cast<uint32_t>(config.pm_nodes.size()));
  for (const auto& node : config.pm_nodes) WritePmNode(sections, node, with_timers);
  WriteBlockList(sections, config.run_list, 1, 1, 2);
  // The file offset where the HD section starts, or where trailing bytes start when there is no HD
  // section. It goes into header.num4 unless keep_num4 is set.
  const auto hd_position = static_cast<uint32_t>(kSectionsStart + sections.size());
  if (config.hd) {
    const HdSectionFixture& hd = *config.hd;
    ByteBuilder nodes;
    nodes.U8(static_cast<uint32_t>(hd.nodes.size()));
    for (const auto& node : hd.nodes) WriteHdNode(nodes, node);
    std::string marker = hd.marker.substr(0, 36);
    marker.resize(36, '\0');
    // The offset just past the HD nodes: 36 marker bytes, 64 reserve bytes, 1 data_id byte, 4
    // bytes for this field, then the nodes. hd.next_pos can replace it.
    const auto next_pos = static_cast<uint32_t>(hd_position + 36 + 64 + 1 + 4 + nodes.size());
    sections.Utf8(marker)
        .Raw(std::vector<uint8_t>(hd.reserve.begin(), hd.reserve.end()))
        .U8(hd.data_id)
        .U32(hd.next_pos.value_or(next_pos))
        .Append(nodes);
  }
  // Trailing bytes go after everything, so tests can append data the sections do not account for.
  sections.Raw(config.trailing);
  HeaderFields header = config.header;
  if (!config.keep_num4) header.num4 = hd_position;
  return BuildConfigFile(sections.bytes(), config.marker, header);
}

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

std::vector<uint8_t> Utf16Bytes(std::u16string_view text) { return ByteBuilder().Utf16(text).bytes(); }

std::vector<uint8_t> Utf8Bytes(std::string_view text) { return ByteBuilder().Utf8(text).bytes(); }

// Every list has one entry under the all-255 key. The text list has a second entry under Key(1,
// 255, 255), so lookups by key have a second text to find.
TextBlockFixture SampleText(std::u16string_view text, bool underline) {
  TextBlockFixture block;
  const uint32_t any = Key(255, 255, 255);
  block.pos = {{any, Bytes({10, 0, 20, 0, 5, 0, 1})}};
  block.text = {{any, Utf16Bytes(text)}, {Key(1, 255, 255), Utf16Bytes(u"Deutsch")}};
  block.font_size = {{any, Bytes({12})}};
  block.font_name = {{any, Utf16Bytes(u"Arial")}};
  block.font_color = {{any, Bytes({0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0, 0x77, 0x88, 0x99, 0})}};
  block.font_bold = {{any, Bytes({1})}};
  if (underline) block.underline = {{any, Bytes({2})}};
  return block;
}

// stime_enable is 1, so stime1 and etime1 are written. The lists hold "path;section;key" strings,
// one with extra fields after the key.
NeedFixture SampleNeed() {
  NeedFixture need;
  need.stime_enable = 1;
  need.stime1 = 45292;
  need.etime1 = 0;
  need.lang = 0x3;
  need.version[0] = 12;
  need.license[0] = 2;
  need.license[1] = 5;
  need.trial = {30, 0, 0, 1};
  need.full_screen = 7;
  need.delay_time = 8;
  need.zvx_promote = 1;
  need.lists[0] = {{1, Utf8Bytes("%APPDATA%\\marks.ini;Promo;Seen")}};
  need.lists[1] = {{3, Utf8Bytes("%APPDATA%\\marks.ini;Promo;First;7;autotip")}};
  need.lists[3] = {{0, Utf8Bytes("%APPDATA%\\marks.ini;Promo;Shown")}};
  need.lists[7] = {{0, Utf8Bytes("%APPDATA%\\marks.ini;Tip;Closed")}};
  need.tip_pop_window = 1;
  return need;
}

}  // namespace

// Two images, one PM node with two needs, and an HD section with an icon node and a banner node.
// Most optional window sections are switched on, so they are all written.
ConfigFixture SampleConfigFixture() {
  ConfigFixture config;
  config.images = {
      {0, Bytes({0x89, 'P', 'N', 'G', 1, 2, 3}), std::string(32, 'a'), u"bg.png"},
      {1, Bytes({0xFF, 0xD8, 0xFF, 4, 5}), std::string(32, 'b'), u"button.jpg"},
  };
  const uint32_t any = Key(255, 255, 255);

  PmNodeFixture pm;
  pm.pos = 4;
  pm.round = 1;
  pm.num = 2;
  pm.needs = {SampleNeed(), NeedFixture{}};
  PmWindowFixture& w = pm.window;
  w.bg_img = {{any, Bytes({0, 0})}};
  w.is_btn = 1;
  w.btn_img = {{any, Bytes({1, 0, 1, 0, 1, 0})}};
  w.btn_text = SampleText(u"Buy now", false);
  w.down_nums = {{any, std::vector<uint8_t>(32, 0x05)}};
  w.is_buy = 1;
  w.buy_text = SampleText(u"Purchase", true);
  w.is_cls = 1;
  w.cls_img = {{any, Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF})}};
  w.cls_pos = {{any, Bytes({200, 0, 4, 0, 0, 0, 0})}};
  w.cls_hint = {{any, Utf16Bytes(u"Close")}};
  w.is_cls_char = 2;  // not 1: the caption section is absent
  w.is_title = 1;
  w.title_text = SampleText(u"Title", false);
  w.custom_texts = {{any, {SampleText(u"One", false), SampleText(u"Two", false)}}};
  w.icons = {{any, {std::vector<uint8_t>(20, 0xFF), Bytes({0, 0, 1, 0, 2, 0, 3, 0, 4, 0})}}};
  w.extra_data = SampleText(u"Extra", false);
  TimerFixture timer;
  timer.type = 1;
  timer.on_close = 2;
  timer.time = 600;
  timer.extra[0] = 9;
  timer.font = SampleText(u"", false);
  timer.flag = any;
  w.timers = {{any, {timer, timer}}};
  w.is_turntable = 1;
  w.turn_orseque = {{any, std::vector<uint8_t>(7, 1)}};
  w.turntable = {{any, std::vector<uint8_t>(12, 2)}};
  w.turntable_pos = {{any, std::vector<uint8_t>(24, 3)}};
  w.bg_animation = {{any, std::vector<uint8_t>(4, 4)}};
  pm.url.urls = {{any, Utf8Bytes("https://example.com/buy?x=1&usr=&ver=&insur=&type=")}};
  pm.url.types = {Utf8Bytes("buy;trial")};
  pm.stats = {{any, Utf8Bytes("stat=*")}};
  pm.nums = {{0, Bytes({1})}, {0, Bytes({2})}, {0, Bytes({1, 0, 1})}};
  pm.note = Utf16Bytes(u"PM note");
  config.pm_nodes = {pm};
  config.run_list = {{1, Bytes({9, 9})}};

  HdSectionFixture hd;
  hd.reserve[0] = 0x42;
  HdNodeFixture icon;
  icon.pos = 2;
  icon.close_type = 3;
  icon.needs = {SampleNeed()};
  icon.window.btn_img = {{any, Bytes({0, 0, 1, 0, 0xFF, 0xFF})}};
  icon.window.btn_text = {{any, Utf16Bytes(u"Icon")}};
  icon.nums = {{0, Bytes({5})}};
  HdNodeFixture banner;
  banner.pos = 3;
  banner.round = 1;
  banner.needs = {NeedFixture{}};
  HdWindowFixture& b = banner.window;
  b.bg_img = {{any, Bytes({0, 0, 4, 0, 4, 0})}};
  b.title_text = {{any, Utf16Bytes(u"Banner")}};
  b.desc_text = {{any, Utf16Bytes(u"Description")}};
  b.btn_text = {{any, std::vector<uint8_t>(64, 0x01)}};
  // Two title-font groups, so the HD group count is 2 here and 1 for the description fonts.
  b.title_fonts = {{any, SampleText(u"", false)}, {Key(1, 255, 255), SampleText(u"", false)}};
  b.desc_fonts = {{any, SampleText(u"", false)}};
  b.btn_font = SampleText(u"Go", false);
  b.enter_font = SampleText(u"Code", true);
  b.banner_type = {{any, Bytes({2})}};
  b.btn_close_img = {{any, Bytes({1, 0, 1, 0, 1, 0})}};
  b.btn_close_font = SampleText(u"x", false);
  b.desc_close_text = {{any, Utf16Bytes(u"Not now")}};
  b.desc_close_font = SampleText(u"", true);
  banner.url.urls = {{any, Utf8Bytes("https://example.com/banner")}};
  banner.stats = {{any, Utf8Bytes("banner")}};
  banner.note = Utf16Bytes(u"HD note");
  hd.nodes = {icon, banner};
  config.hd = hd;
  return config;
}

}  // namespace zvxpp::testing
