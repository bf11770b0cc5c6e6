// Writes configuration bytes straight from the documented layout, without
// the library's writer, so a symmetric reader/writer mistake cannot hide.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvxpp::testing {

// Little-endian field writer for fixtures.
class ByteBuilder {
 public:
  ByteBuilder& U8(uint32_t v) { return N(v, 1); }
  ByteBuilder& U16(uint32_t v) { return N(v, 2); }
  ByteBuilder& U24(uint32_t v) { return N(v, 3); }
  ByteBuilder& U32(uint32_t v) { return N(v, 4); }
  // The low `width` bytes of `v`.
  ByteBuilder& N(uint32_t v, int width);
  ByteBuilder& Raw(const std::vector<uint8_t>& bytes);
  ByteBuilder& Fill(size_t count, uint8_t value);
  ByteBuilder& Utf8(std::string_view text);
  // UTF-16LE without terminator.
  ByteBuilder& Utf16(std::u16string_view text);
  // A block: flag (flag_width bytes, none when 0), length (len_width), data.
  ByteBuilder& Block(uint32_t flag, int flag_width, const std::vector<uint8_t>& data, int len_width);
  ByteBuilder& Append(const ByteBuilder& other) { return Raw(other.bytes()); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

inline constexpr std::string_view kCurrentMarker = "9c02ec63-6bed-40a8-b782-603d46484666";

// Header fields of a fixture file; unset ones take valid values.
struct HeaderFields {
  std::optional<uint32_t> size;  // default: the real file size
  uint16_t num1 = 0x1111;
  uint16_t add1 = 1000;
  uint16_t num2 = 0x2222;
  uint16_t add2 = 2000;
  uint8_t num3 = 0x33;
  std::optional<uint32_t> sum;  // default: add1 + add2
  uint32_t num4 = 0;
};

// header + 36-byte marker + `sections`.
std::vector<uint8_t> BuildConfigFile(const std::vector<uint8_t>& sections, std::string_view marker = kCurrentMarker,
                                     const HeaderFields& header = {});

}  // namespace zvxpp::testing

// ---- whole configuration files ------------------------------------------------
// Plain descriptions of every part of a configuration and writers that lay
// them out byte by byte as the format documents them. Nothing here uses the
// library's classes.
namespace zvxpp::testing {

inline constexpr std::string_view kHdMarker = "ACFF9BD7-36BA-4D09-67E7-8109BB5A9C9A";

// A key as the file stores it: language, licence kind, user kind (255: any)
// and, for four-part keys, the fourth selector in bits 24 to 31.
constexpr uint32_t Key(uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4 = 0) {
  return (b4 << 24) | (b1 << 16) | (b2 << 8) | b3;
}
inline constexpr uint32_t kAny = Key(255, 255, 255);

struct BlockFixture {
  uint32_t flag = 0;
  std::vector<uint8_t> data;

  bool operator==(const BlockFixture&) const = default;
};
using BlockListFixture = std::vector<BlockFixture>;

// A text block: six lists (counts 2 bytes, flags 3 bytes, lengths 1 byte, the
// text list's lengths 2 bytes) and an underline list in blocks that have one.
struct TextBlockFixture {
  BlockListFixture pos, text, font_size, font_name, font_color, font_bold;
  BlockListFixture underline;  // written only when the block has an underline list

  bool operator==(const TextBlockFixture&) const = default;
};

// One audience condition.
struct NeedFixture {
  uint8_t stime_enable = 0;
  uint32_t stime1 = 0, etime1 = 0;  // written only when stime_enable is 1
  uint8_t stime_enable2 = 0;
  uint32_t stime2 = 0, etime2 = 0;  // written only when stime_enable2 is 1
  uint32_t lang = 0;
  std::vector<uint8_t> version = std::vector<uint8_t>(32, 0xFF);  // 32 bytes
  std::vector<uint8_t> license = std::vector<uint8_t>(21, 0xFF);  // 21 bytes
  std::vector<uint8_t> trial = std::vector<uint8_t>(4, 0xFF);     // 4 bytes
  std::vector<uint8_t> usr = std::vector<uint8_t>(4, 0xFF);       // 4 bytes
  uint32_t full_screen = 0, delay_time = 0;
  uint8_t zvx_promote = 0;
  // check, days, process id, show, process id write, click, delete, tip close
  std::array<BlockListFixture, 8> lists;
  uint8_t tip_pop_window = 0;

  bool operator==(const NeedFixture&) const = default;
};

struct TimerFixture {
  uint8_t type = 0, on_close = 0;
  uint16_t time = 0;
  std::array<uint8_t, 32> extra{};
  TextBlockFixture font;
  uint32_t flag = 0;

  bool operator==(const TimerFixture&) const = default;
};

template <class V>
using KeyedFixtures = std::vector<std::pair<uint32_t, V>>;

// A PM window. Sections behind a presence byte are written only when it is 1.
struct PmWindowFixture {
  BlockListFixture bg_img;
  uint8_t is_btn = 0;
  BlockListFixture btn_img;
  TextBlockFixture btn_text;
  BlockListFixture down_nums;
  uint8_t is_buy = 0;
  TextBlockFixture buy_text;  // with underline list
  uint8_t is_cls = 0;
  BlockListFixture cls_img, cls_pos, cls_hint;
  uint8_t is_cls_char = 0;
  TextBlockFixture cls_text;  // with underline list
  uint8_t is_title = 0;
  TextBlockFixture title_text;
  KeyedFixtures<std::vector<TextBlockFixture>> custom_texts;
  KeyedFixtures<std::vector<std::vector<uint8_t>>> icons;  // icon items per key
  TextBlockFixture extra_data;
  KeyedFixtures<std::vector<TimerFixture>> timers;  // written only in the current revision
  uint8_t is_turntable = 0;
  BlockListFixture turn_orseque, turntable, turntable_pos, bg_animation;

  bool operator==(const PmWindowFixture&) const = default;
};

struct HdWindowFixture {
  BlockListFixture bg_img, btn_img, title_text, desc_text, btn_text;
  KeyedFixtures<TextBlockFixture> title_fonts, desc_fonts;
  TextBlockFixture btn_font;
  TextBlockFixture enter_font;  // with underline list
  BlockListFixture banner_type, btn_close_img;
  TextBlockFixture btn_close_font;
  BlockListFixture desc_close_text;
  TextBlockFixture desc_close_font;  // with underline list

  bool operator==(const HdWindowFixture&) const = default;
};

struct UrlFixture {
  BlockListFixture urls;                    // (2, 3, 2)
  std::vector<std::vector<uint8_t>> types;  // (1, none, 1)

  bool operator==(const UrlFixture&) const = default;
};

struct PmNodeFixture {
  uint8_t pos = 4, round = 0, num = 0;
  std::vector<NeedFixture> needs;
  PmWindowFixture window;
  UrlFixture url;
  BlockListFixture stats;  // (2, 3, 1)
  BlockListFixture nums;   // (1, 1, 2)
  std::vector<uint8_t> note;  // (0, 2)

  bool operator==(const PmNodeFixture&) const = default;
};

struct HdNodeFixture {
  uint8_t pos = 2, round = 0, num = 0;
  uint32_t close_type = 0;
  std::vector<NeedFixture> needs;
  UrlFixture url;
  BlockListFixture stats;
  HdWindowFixture window;
  BlockListFixture nums;
  std::vector<uint8_t> note;

  bool operator==(const HdNodeFixture&) const = default;
};

struct ImageFixture {
  uint32_t flag = 0;
  std::vector<uint8_t> data;
  std::string md5;     // UTF-8
  std::u16string name;  // UTF-16LE

  bool operator==(const ImageFixture&) const = default;
};

struct HdSectionFixture {
  std::string marker = std::string(kHdMarker);
  std::array<uint8_t, 64> reserve{};
  uint8_t data_id = 1;
  std::optional<uint32_t> next_pos;  // default: the position after the section
  std::vector<HdNodeFixture> nodes;

  bool operator==(const HdSectionFixture&) const = default;
};

struct ConfigFixture {
  std::string marker = std::string(kCurrentMarker);  // another marker: earlier revision, no timers
  HeaderFields header;  // num4 is replaced by the HD section's position unless `keep_num4`
  bool keep_num4 = false;
  std::vector<ImageFixture> images;
  std::vector<PmNodeFixture> pm_nodes;
  BlockListFixture run_list;
  std::optional<HdSectionFixture> hd;
  std::vector<uint8_t> trailing;  // bytes after the HD section (or after the run list)
};

// Section writers, each appending to `out`.
void WriteBlockList(ByteBuilder& out, const BlockListFixture& list, int count_width, int flag_width, int len_width);
void WriteTextBlock(ByteBuilder& out, const TextBlockFixture& block, bool underline);
void WriteNeed(ByteBuilder& out, const NeedFixture& need);
void WriteTimer(ByteBuilder& out, const TimerFixture& timer);
void WritePmWindow(ByteBuilder& out, const PmWindowFixture& window, bool with_timers);
void WriteHdWindow(ByteBuilder& out, const HdWindowFixture& window);
void WriteUrl(ByteBuilder& out, const UrlFixture& url);
void WritePmNode(ByteBuilder& out, const PmNodeFixture& node, bool with_timers);
void WriteHdNode(ByteBuilder& out, const HdNodeFixture& node);
void WriteImageStore(ByteBuilder& out, const std::vector<ImageFixture>& images);

// The whole file: header, marker, image store, PM nodes, run list, HD section.
std::vector<uint8_t> BuildWholeConfig(const ConfigFixture& config);

// A configuration with a little of everything, for seeds and examples.
ConfigFixture SampleConfigFixture();

}  // namespace zvxpp::testing
