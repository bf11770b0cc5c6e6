#include "upt_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_set>

#include "base/utf.h"
#include "container/uPPCNode.h"

namespace upt {

using namespace zvxpp;
namespace fs = std::filesystem;
using json = ordered_json;

// ============================================================================
// Names
// ============================================================================

std::string LanguageName(uint32_t index) {
  TextList names = NodeLangList();
  if (index + 1 < names.size()) return Utf16ToUtf8(names[index + 1]);
  return std::to_string(index);
}

std::string LicenceName(uint32_t code) {
  TextList names = NodeLicenseList();
  if (code + 1 < names.size()) return Utf16ToUtf8(names[code + 1]);
  return std::to_string(code);
}

std::string KeyText(uint32_t flag, int parts) {
  auto part = [](uint32_t value, bool language) {
    if (value == kAnyPart) return std::string("*");
    return language ? LanguageName(value) : std::to_string(value);
  };
  std::string text =
      part((flag >> 16) & 0xFF, true) + "/" + part((flag >> 8) & 0xFF, false) + "/" + part(flag & 0xFF, false);
  if (parts == 4) text += "/" + std::to_string(flag >> 24);
  return text;
}

namespace {

// ============================================================================
// Reading JSON with paths
// ============================================================================

class In {
 public:
  In(const nlohmann::json& value, std::string path) : v_(value), path_(std::move(path)) {}

  const nlohmann::json& v() const { return v_; }
  const std::string& path() const { return path_; }

  [[noreturn]] void Fail(const std::string& problem) const { throw JsonError(path_ + ": " + problem); }

  void ExpectObject() const {
    if (!v_.is_object()) Fail("expected an object, found " + TypeName());
  }
  // Every key of the object must be one of `allowed`.
  void Allow(std::initializer_list<std::string_view> allowed) const {
    ExpectObject();
    for (const auto& [key, value] : v_.items()) {
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        In(value, Member(key)).Fail("unknown field");
      }
    }
  }
  void AllowSet(const std::set<std::string, std::less<>>& allowed) const {
    ExpectObject();
    for (const auto& [key, value] : v_.items()) {
      if (!allowed.contains(key)) In(value, Member(key)).Fail("unknown field");
    }
  }
  bool Has(std::string_view key) const { return v_.is_object() && v_.contains(key); }
  In Field(std::string_view key) const {
    ExpectObject();
    auto it = v_.find(key);
    if (it == v_.end()) Fail("missing required field \"" + std::string(key) + "\"");
    return In(*it, Member(key));
  }
  std::optional<In> Opt(std::string_view key) const {
    ExpectObject();
    auto it = v_.find(key);
    if (it == v_.end()) return std::nullopt;
    return In(*it, Member(key));
  }
  std::vector<In> Items() const {
    if (!v_.is_array()) Fail("expected an array, found " + TypeName());
    std::vector<In> items;
    items.reserve(v_.size());
    for (size_t i = 0; i < v_.size(); ++i) items.emplace_back(v_[i], Element(i));
    return items;
  }
  uint32_t Num(uint64_t max) const {
    if (!v_.is_number_integer()) Fail("expected an integer, found " + TypeName());
    if (v_.is_number_unsigned() || v_.get<int64_t>() >= 0) {
      const uint64_t n = v_.get<uint64_t>();
      if (n <= max) return static_cast<uint32_t>(n);
    }
    Fail(v_.dump() + " is out of range 0-" + std::to_string(max));
  }
  const std::string& Str() const {
    if (!v_.is_string()) Fail("expected a string, found " + TypeName());
    return v_.get_ref<const std::string&>();
  }
  Bytes Hex() const {
    auto bytes = FromHex(Str());
    if (!bytes) Fail("expected hexadecimal digits, two per byte");
    return *bytes;
  }

 private:
  std::string TypeName() const { return v_.is_null() ? "null" : v_.type_name(); }

  // Paths of members and elements, built with a single allocation: every
  // field read makes one.
  std::string Member(std::string_view key) const {
    std::string path;
    path.reserve(path_.size() + 1 + key.size());
    path += path_;
    path += '.';
    path += key;
    return path;
  }
  std::string Element(size_t index) const {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    std::string path;
    path.reserve(path_.size() + 2 + static_cast<size_t>(end - digits));
    path += path_;
    path += '[';
    path.append(digits, end);
    path += ']';
    return path;
  }

  const nlohmann::json& v_;
  std::string path_;
};

struct Ctx {
  std::vector<LimitIssue>* limits;
  fs::path base_dir;
};

void Limit(Ctx& ctx, const In& at, uint64_t value, uint64_t max, const std::string& what) {
  if (value > max) {
    ctx.limits->push_back(
        {at.path(), what + " " + std::to_string(value) + " is beyond the field's limit of " + std::to_string(max)});
  }
}

// ============================================================================
// Texts
// ============================================================================

// An empty object with room for `members`: the ordered object copies its
// members (deeply) whenever it grows.
json Object(size_t members) {
  json out = json::object();
  out.get_ptr<json::object_t*>()->reserve(members);
  return out;
}

json HexObject(std::span<const uint8_t> bytes) { return json{{"hex", ToHex(bytes)}}; }

// UTF-16LE bytes: a string when they decode and encode back unchanged.
json Utf16Json(std::span<const uint8_t> bytes) {
  std::string utf8 = Utf16ToUtf8(Utf16LeToString(bytes));
  std::string back = StringToUtf16Le(Utf8ToUtf16(utf8));
  if (back.size() == bytes.size() && std::equal(back.begin(), back.end(), bytes.begin(),
                                                [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
    return utf8;
  }
  return HexObject(bytes);
}

json Utf8Json(std::span<const uint8_t> bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes.begin(), bytes.end());
  return HexObject(bytes);
}

Bytes TextBytes(const In& in, bool utf16) {
  if (in.v().is_object()) {
    in.Allow({"hex"});
    return in.Field("hex").Hex();
  }
  const std::string& text = in.Str();
  if (!IsValidUtf8(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) {
    in.Fail("the text is not valid UTF-8");
  }
  if (!utf16) return Bytes(text.begin(), text.end());
  std::string bytes = StringToUtf16Le(Utf8ToUtf16(text));
  return Bytes(bytes.begin(), bytes.end());
}

// ============================================================================
// Entry layouts
// ============================================================================

enum class Kind { kNum, kImage, kColor, kRaw };

struct FieldDef {
  const char* name;
  uint32_t offset;
  uint32_t width;
  Kind kind = Kind::kNum;
};

struct Layout {
  uint32_t size;
  std::vector<FieldDef> fields;
};

const Layout kPosLayout{7, {{"left", 0, 2}, {"top", 2, 2}, {"extra", 4, 2}, {"extra_sign", 6, 1}}};
const Layout kExtraPosLayout{
    7,
    {{"normal", 0, 2, Kind::kImage}, {"hover", 2, 2, Kind::kImage}, {"pressed", 4, 2, Kind::kImage}, {"byte6", 6, 1}}};
const Layout kSizeLayout{1, {{"size", 0, 1}}};
const Layout kColorLayout{
    12, {{"normal", 0, 4, Kind::kColor}, {"hover", 4, 4, Kind::kColor}, {"pressed", 8, 4, Kind::kColor}}};
const Layout kBoldLayout{1, {{"bold", 0, 1}}};
const Layout kUnderlineLayout{1, {{"kind", 0, 1}}};
const Layout kImageLayout{2, {{"image", 0, 2, Kind::kImage}}};
const Layout kImages3Layout{
    6, {{"normal", 0, 2, Kind::kImage}, {"hover", 2, 2, Kind::kImage}, {"pressed", 4, 2, Kind::kImage}}};
const Layout kClsPosLayout{7, {{"left", 0, 2}, {"top", 2, 2}, {"rest", 4, 3, Kind::kRaw}}};
const Layout kIconLayout{20,
                         {{"image", 0, 2, Kind::kImage},
                          {"left", 2, 2},
                          {"top", 4, 2},
                          {"width", 6, 2},
                          {"height", 8, 2},
                          {"rest", 10, 10, Kind::kRaw}}};
const Layout kHdBgLayout{6, {{"image", 0, 2, Kind::kImage}, {"left_inset", 2, 2}, {"right_inset", 4, 2}}};
const Layout kBannerTypeLayout{1, {{"type", 0, 1}}};
const Layout kBannerLayout{64,
                           {{"left_s", 0, 2},
                            {"auto_top_s", 2, 1},
                            {"top_t", 3, 2},
                            {"top_d", 5, 2},
                            {"auto_top", 7, 1},
                            {"top", 8, 2},
                            {"left_desc_close", 10, 2},
                            {"auto_top_desc_close", 12, 1},
                            {"top_desc_close", 13, 2},
                            {"auto_top_close", 15, 1},
                            {"top_close", 16, 2},
                            {"rest", 18, 46, Kind::kRaw}}};
const Layout kTimerExtraLayout{32,
                               {{"min_left", 0, 2},
                                {"min_top", 2, 2},
                                {"sec_left", 4, 2},
                                {"sec_top", 6, 2},
                                {"ms_left", 8, 2},
                                {"ms_top", 10, 2},
                                {"rest", 12, 20, Kind::kRaw}}};

uint32_t LoadLe(std::span<const uint8_t> bytes, uint32_t offset, uint32_t width) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

void StoreLe(Bytes& bytes, uint32_t offset, uint32_t value, uint32_t width) {
  for (uint32_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string ColorText(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// REQUIRES: bytes.size() == layout.size.
void LayoutJson(std::span<const uint8_t> bytes, const Layout& layout, json& out) {
  for (const FieldDef& f : layout.fields) {
    const uint32_t value = f.kind == Kind::kRaw ? 0 : LoadLe(bytes, f.offset, f.width);
    switch (f.kind) {
      case Kind::kNum:
        out[f.name] = value;
        break;
      case Kind::kImage:
        out[f.name] = value == 0xFFFF ? json(nullptr) : json(value);
        break;
      case Kind::kColor:
        out[f.name] = ColorText(value);
        break;
      case Kind::kRaw:
        out[f.name] = ToHex(bytes.subspan(f.offset, f.width));
        break;
    }
  }
}

Bytes LayoutBytes(const In& in, const Layout& layout) {
  Bytes bytes(layout.size, 0xFF);
  for (const FieldDef& f : layout.fields) {
    In field = in.Field(f.name);
    const uint64_t max = f.width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * f.width)) - 1;
    switch (f.kind) {
      case Kind::kNum:
        StoreLe(bytes, f.offset, field.Num(max), f.width);
        break;
      case Kind::kImage:
        StoreLe(bytes, f.offset, field.v().is_null() ? 0xFFFF : field.Num(0xFFFE), f.width);
        break;
      case Kind::kColor: {
        if (field.v().is_number()) {
          StoreLe(bytes, f.offset, field.Num(max), f.width);
          break;
        }
        const std::string& text = field.Str();
        uint32_t value = 0;
        const char* begin = text.data() + (text.starts_with("0x") || text.starts_with("0X") ? 2 : 0);
        auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value, 16);
        if (ec != std::errc() || end != text.data() + text.size() || begin == end) {
          field.Fail("expected a colour such as \"0x00FF8800\"");
        }
        StoreLe(bytes, f.offset, value, f.width);
        break;
      }
      case Kind::kRaw: {
        Bytes raw = field.Hex();
        if (raw.size() != f.width) field.Fail("expected " + std::to_string(f.width) + " bytes of hexadecimal");
        std::copy(raw.begin(), raw.end(), bytes.begin() + f.offset);
        break;
      }
    }
  }
  return bytes;
}

// How the bytes of one entry appear in JSON.
struct Codec {
  enum Type { kLayout, kUtf16, kUtf8, kHex } type;
  const Layout* layout = nullptr;
  const char* text_key = "text";
};

const Codec kHexCodec{Codec::kHex};
Codec LayoutCodec(const Layout& layout) { return Codec{Codec::kLayout, &layout}; }
Codec Utf16Codec(const char* key) { return Codec{Codec::kUtf16, nullptr, key}; }
Codec Utf8Codec(const char* key) { return Codec{Codec::kUtf8, nullptr, key}; }

void EntryJson(std::span<const uint8_t> bytes, const Codec& codec, json& out) {
  switch (codec.type) {
    case Codec::kLayout:
      if (bytes.size() == codec.layout->size) {
        LayoutJson(bytes, *codec.layout, out);
        return;
      }
      break;
    case Codec::kUtf16:
    case Codec::kUtf8: {
      json text = codec.type == Codec::kUtf16 ? Utf16Json(bytes) : Utf8Json(bytes);
      if (text.is_string()) {
        out[codec.text_key] = std::move(text);
        return;
      }
      break;
    }
    case Codec::kHex:
      break;
  }
  out["hex"] = ToHex(bytes);
}

// The entry's bytes; `id_key` is "key", "flag" or empty.
Bytes EntryBytes(const In& in, const Codec& codec, std::string_view id_key) {
  std::set<std::string, std::less<>> allowed = {"hex"};
  if (!id_key.empty()) allowed.emplace(id_key);
  if (in.Has("hex")) {
    in.AllowSet(allowed);
    return in.Field("hex").Hex();
  }
  switch (codec.type) {
    case Codec::kLayout:
      for (const FieldDef& f : codec.layout->fields) allowed.emplace(f.name);
      in.AllowSet(allowed);
      return LayoutBytes(in, *codec.layout);
    case Codec::kUtf16:
    case Codec::kUtf8:
      allowed.emplace(codec.text_key);
      in.AllowSet(allowed);
      return TextBytes(in.Field(codec.text_key), codec.type == Codec::kUtf16);
    case Codec::kHex:
      in.AllowSet(allowed);
      return in.Field("hex").Hex();
  }
  return {};
}

// ============================================================================
// Flags and block lists
// ============================================================================

enum class KeyStyle { kPlain, kThree, kFour };

json KeyJson(uint32_t flag, KeyStyle style) {
  switch (style) {
    case KeyStyle::kPlain:
      return flag;
    case KeyStyle::kThree:
      return flag > 0xFFFFFF ? json(flag) : json(KeyText(flag, 3));
    case KeyStyle::kFour:
      return KeyText(flag, 4);
  }
  return flag;
}

uint32_t KeyValue(const In& in, int flag_width) {
  const uint32_t max = MaxForWidth(flag_width);
  if (!in.v().is_string()) return in.Num(max);
  const std::string& text = in.Str();
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t slash; (slash = text.find('/', start)) != std::string::npos; start = slash + 1) {
    parts.push_back(text.substr(start, slash - start));
  }
  parts.push_back(text.substr(start));
  if (parts.size() != 3 && parts.size() != 4) {
    in.Fail("expected a key such as \"en/*/*\" (language/licence/user, with a fourth selector part in four-part keys)");
  }
  if (parts.size() == 4 && flag_width < 4) in.Fail("this list's keys have three parts, language/licence/user");
  uint32_t values[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p == "*" && i < 3) {
      values[i] = kAnyPart;
      continue;
    }
    bool found = false;
    if (i == 0) {
      for (uint32_t lang = 0; lang < 11; ++lang) {
        if (p == LanguageName(lang)) {
          values[i] = lang;
          found = true;
        }
      }
    }
    if (found) continue;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    if (ec != std::errc() || end != p.data() + p.size() || p.empty() || value > 255) {
      in.Fail("key part \"" + p + "\" is not a number from 0 to 255" + (i < 3 ? ", \"*\"" : "") +
              (i == 0 ? " or a language code" : ""));
    }
    values[i] = value;
  }
  return MakeFlag(values[0], values[1], values[2], values[3]);
}

struct Widths {
  int count, flag, len;
};

json KeyedJson(const KeyedBlockList& list, KeyStyle style, const Codec& codec) {
  json out = json::array();
  for (const auto& block : list) {
    json entry = Object(16);
    entry["key"] = KeyJson(block->flag, style);
    EntryJson(block->data, codec, entry);
    out.push_back(std::move(entry));
  }
  return out;
}

void KeyedFrom(const In& in, KeyedBlockList& list, Widths w, const Codec& codec, Ctx& ctx) {
  std::vector<In> items = in.Items();
  Limit(ctx, in, items.size(), MaxForWidth(w.count), "the number of entries");
  for (const In& item : items) {
    item.ExpectObject();
    auto block = std::make_unique<TPPCDataBase>();
    block->flag = KeyValue(item.Field("key"), w.flag);
    block->data = EntryBytes(item, codec, "key");
    Limit(ctx, item, block->data.size(), MaxForWidth(w.len), "the entry's length in bytes");
    list.Append(std::move(block));
  }
}

json IndexedJson(const IndexedBlockList& list, bool flagged, const Codec& codec) {
  json out = json::array();
  for (const auto& block : list) {
    json entry = Object(16);
    if (flagged) entry["flag"] = block->flag.value();
    EntryJson(block->data, codec, entry);
    out.push_back(std::move(entry));
  }
  return out;
}

void IndexedFrom(const In& in, IndexedBlockList& list, Widths w, const Codec& codec, Ctx& ctx) {
  std::vector<In> items = in.Items();
  Limit(ctx, in, items.size(), MaxForWidth(w.count), "the number of entries");
  for (const In& item : items) {
    item.ExpectObject();
    auto block = std::make_unique<TPPCDataBase>();
    if (w.flag > 0) block->flag = item.Field("flag").Num(MaxForWidth(w.flag));
    block->data = EntryBytes(item, codec, w.flag > 0 ? "flag" : "");
    Limit(ctx, item, block->data.size(), MaxForWidth(w.len), "the entry's length in bytes");
    list.push_back(std::move(block));
  }
}

// Optional list fields: omitted from the dump when empty.
void PutList(json& out, const char* key, json list) {
  if (!list.empty()) out[key] = std::move(list);
}

// ============================================================================
// Text blocks
// ============================================================================

constexpr Widths kTextListWidths{2, 3, 1};
constexpr Widths kTextTextWidths{2, 3, 2};

json TextJson(const TPPCText& t, KeyStyle style, const Layout& pos_layout = kPosLayout) {
  json out = Object(8);
  PutList(out, "position", KeyedJson(t.F_PosList, style, LayoutCodec(pos_layout)));
  PutList(out, "text", KeyedJson(t.F_TextList, style, Utf16Codec("text")));
  PutList(out, "size", KeyedJson(t.F_FontSizeList, style, LayoutCodec(kSizeLayout)));
  PutList(out, "font", KeyedJson(t.F_FontNameList, style, Utf16Codec("font")));
  PutList(out, "color", KeyedJson(t.F_FontColorList, style, LayoutCodec(kColorLayout)));
  PutList(out, "bold", KeyedJson(t.F_FontBoldList, style, LayoutCodec(kBoldLayout)));
  if (const KeyedBlockList* underline = t.UnderlineList()) {
    PutList(out, "underline", KeyedJson(*underline, style, LayoutCodec(kUnderlineLayout)));
  }
  return out;
}

void TextFrom(const In& in, TPPCText& t, Ctx& ctx, const Layout& pos_layout = kPosLayout) {
  if (t.HasUnderline()) {
    in.Allow({"position", "text", "size", "font", "color", "bold", "underline"});
  } else {
    in.Allow({"position", "text", "size", "font", "color", "bold"});
  }
  auto list = [&](const char* key, KeyedBlockList& target, Widths w, const Codec& codec) {
    if (auto field = in.Opt(key)) KeyedFrom(*field, target, w, codec, ctx);
  };
  list("position", t.F_PosList, kTextListWidths, LayoutCodec(pos_layout));
  list("text", t.F_TextList, kTextTextWidths, Utf16Codec("text"));
  list("size", t.F_FontSizeList, kTextListWidths, LayoutCodec(kSizeLayout));
  list("font", t.F_FontNameList, kTextListWidths, Utf16Codec("font"));
  list("color", t.F_FontColorList, kTextListWidths, LayoutCodec(kColorLayout));
  list("bold", t.F_FontBoldList, kTextListWidths, LayoutCodec(kBoldLayout));
  if (KeyedBlockList* underline = t.UnderlineList()) {
    list("underline", *underline, kTextListWidths, LayoutCodec(kUnderlineLayout));
  }
}

// ============================================================================
// Needs
// ============================================================================

json DayJson(uint32_t day) {
  if (day == 0) return nullptr;
  if (auto iso = DayToIso(day)) return *iso;
  return day;
}

uint32_t DayValue(const In& in) {
  if (in.v().is_null()) return 0;
  if (in.v().is_number()) return in.Num(0xFFFFFFFF);
  auto day = IsoToDay(in.Str());
  if (!day) in.Fail("expected a date as \"YYYY-MM-DD\", a day number or null");
  if (*day <= 0) in.Fail("dates before 1899-12-31 cannot be stored");
  return static_cast<uint32_t>(*day);
}

json DatesJson(uint8_t enable, uint32_t first, uint32_t last) {
  json out{{"enable", enable}};
  if (enable == 1) {
    out["first"] = DayJson(first);
    out["last"] = DayJson(last);
  }
  return out;
}

void DatesFrom(const In& in, uint8_t& enable, uint32_t& first, uint32_t& last) {
  enable = static_cast<uint8_t>(in.Field("enable").Num(255));
  if (enable == 1) {
    in.Allow({"enable", "first", "last"});
    first = DayValue(in.Field("first"));
    last = DayValue(in.Field("last"));
  } else {
    in.Allow({"enable"});
  }
}

template <size_t N>
json AreaJson(const std::array<uint8_t, N>& area, bool licences) {
  json out = Object(8);
  auto end = std::find(area.begin(), area.end(), 0xFF);
  if (end != area.end() && std::any_of(end, area.end(), [](uint8_t b) { return b != 0xFF; })) {
    out["raw"] = ToHex(area);
    return out;
  }
  json codes = json::array();
  json names = json::array();
  for (auto it = area.begin(); it != end; ++it) {
    codes.push_back(*it);
    names.push_back(LicenceName(*it));
  }
  out["codes"] = std::move(codes);
  if (licences) out["names"] = std::move(names);
  return out;
}

template <size_t N>
void AreaFrom(const In& in, std::array<uint8_t, N>& area) {
  in.Allow({"codes", "names", "raw"});
  if (auto raw = in.Opt("raw")) {
    if (in.Has("codes")) in.Fail("give either \"codes\" or \"raw\"");
    Bytes bytes = raw->Hex();
    if (bytes.size() != N) raw->Fail("expected " + std::to_string(N) + " bytes of hexadecimal");
    std::copy(bytes.begin(), bytes.end(), area.begin());
    return;
  }
  area.fill(0xFF);
  std::vector<In> codes = in.Field("codes").Items();
  if (codes.size() > N) in.Field("codes").Fail("at most " + std::to_string(N) + " codes fit");
  for (size_t i = 0; i < codes.size(); ++i) area[i] = static_cast<uint8_t>(codes[i].Num(254));
}

constexpr Widths kNeedListWidths{TPPCNeed::kMarkList.count, TPPCNeed::kMarkList.flag, TPPCNeed::kMarkList.len};

struct NeedListName {
  const char* key;
  IndexedBlockList TPPCNeed::*list;
};
constexpr NeedListName kNeedLists[] = {{"check", &TPPCNeed::F_CheckList},
                                       {"days", &TPPCNeed::F_DaysList},
                                       {"pid", &TPPCNeed::F_PIDList},
                                       {"show_marks", &TPPCNeed::F_ShowWList},
                                       {"pid_marks", &TPPCNeed::F_PIDWList},
                                       {"click_marks", &TPPCNeed::F_ClickWList},
                                       {"delete_marks", &TPPCNeed::F_DeleteWList},
                                       {"close_marks", &TPPCNeed::F_tipCloseWList}};

json NeedJson(const TPPCNeed& need) {
  json out = Object(24);
  out["dates_en"] = DatesJson(need.Fn_StimeEnable, need.Fn_Stime1, need.Fn_Etime1);
  out["dates_other"] = DatesJson(need.Fn_StimeEnable2, need.Fn_Stime2, need.Fn_Etime2);
  json names = json::array();
  for (uint32_t bit = 0; bit < 11; ++bit) {
    if (need.Fn_Lang & (1u << bit)) names.push_back(LanguageName(bit));
  }
  out["languages"] = {{"mask", need.Fn_Lang}, {"names", need.Fn_Lang == 0 ? json("all") : names}};
  out["versions"] = AreaJson(need.Fn_Version, false);
  out["licences"] = AreaJson(need.Fn_License, true);
  out["users"] = AreaJson(need.Fn_Usr, false);
  uint32_t days = 0, type = 0;
  need.GetTrial(days, type);
  out["trial"] = {{"days", days},
                  {"type", type},
                  {"meaning", type == 1   ? "at least"
                              : type == 2 ? "below"
                                          : "no threshold"}};
  out["full_screen"] = need.F_FullScreen;
  out["delay_time"] = need.F_DelayTime;
  out["zvx_promote"] = need.F_ZVXPromote;
  out["tip_pop_window"] = need.Fn_pmTipPopWindow;
  for (const NeedListName& l : kNeedLists) PutList(out, l.key, IndexedJson(need.*l.list, true, Utf8Codec("text")));
  return out;
}

void NeedFrom(const In& in, TPPCNeed& need, Ctx& ctx) {
  in.Allow({"dates_en", "dates_other", "languages", "versions", "licences", "users", "trial", "full_screen",
            "delay_time", "zvx_promote", "tip_pop_window", "check", "days", "pid", "show_marks", "pid_marks",
            "click_marks", "delete_marks", "close_marks"});
  DatesFrom(in.Field("dates_en"), need.Fn_StimeEnable, need.Fn_Stime1, need.Fn_Etime1);
  DatesFrom(in.Field("dates_other"), need.Fn_StimeEnable2, need.Fn_Stime2, need.Fn_Etime2);
  In lang = in.Field("languages");
  lang.Allow({"mask", "names"});
  need.Fn_Lang = lang.Field("mask").Num(0xFFFFFFFF);
  AreaFrom(in.Field("versions"), need.Fn_Version);
  AreaFrom(in.Field("licences"), need.Fn_License);
  AreaFrom(in.Field("users"), need.Fn_Usr);
  In trial = in.Field("trial");
  trial.Allow({"days", "type", "meaning"});
  need.SetTrial(trial.Field("days").Num(0xFFFFFF), trial.Field("type").Num(255));
  auto number = [&](const char* key, uint64_t max) { return in.Opt(key) ? in.Field(key).Num(max) : 0u; };
  need.F_FullScreen = number("full_screen", 0xFFFFFFFF);
  need.F_DelayTime = number("delay_time", 0xFFFFFFFF);
  need.F_ZVXPromote = static_cast<uint8_t>(number("zvx_promote", 255));
  need.Fn_pmTipPopWindow = static_cast<uint8_t>(number("tip_pop_window", 255));
  for (const NeedListName& l : kNeedLists) {
    if (auto list = in.Opt(l.key)) IndexedFrom(*list, need.*l.list, kNeedListWidths, Utf8Codec("text"), ctx);
  }
}

// ============================================================================
// PM windows
// ============================================================================

constexpr Widths kWindowWidths{2, 4, 1};

json PmWindowJson(const TPPCWindow& w) {
  json out = Object(16);
  out["background"] = KeyedJson(w.F_BgImgList, KeyStyle::kFour, LayoutCodec(kImageLayout));
  json button = Object(6);
  button["present"] = w.F_IsBtn;
  if (w.F_IsBtn == 1) {
    button["images"] = KeyedJson(w.F_BtnImgList, KeyStyle::kFour, LayoutCodec(kImages3Layout));
    button["caption"] = TextJson(w.F_BtnText, KeyStyle::kThree);
    PutList(button, "download_numbers", KeyedJson(w.F_DownNums, KeyStyle::kFour, kHexCodec));
  }
  out["button"] = std::move(button);
  json buy = Object(6);
  buy["present"] = w.F_IsBuy;
  if (w.F_IsBuy == 1) buy["caption"] = TextJson(w.FBuyText, KeyStyle::kThree);
  out["purchase"] = std::move(buy);
  json close = Object(6);
  close["present"] = w.F_IsCls;
  if (w.F_IsCls == 1) {
    close["images"] = KeyedJson(w.F_ClsImgList, KeyStyle::kFour, LayoutCodec(kImages3Layout));
    close["position"] = KeyedJson(w.F_ClsPosList, KeyStyle::kFour, LayoutCodec(kClsPosLayout));
    PutList(close, "hints", KeyedJson(w.F_ClsHintList, KeyStyle::kFour, kHexCodec));
  }
  out["close"] = std::move(close);
  json close_caption = Object(6);
  close_caption["present"] = w.F_IsClsChar;
  if (w.F_IsClsChar == 1) close_caption["caption"] = TextJson(w.FClsText, KeyStyle::kThree);
  out["close_caption"] = std::move(close_caption);
  json title = Object(6);
  title["present"] = w.F_IsTitle;
  if (w.F_IsTitle == 1) title["text"] = TextJson(w.F_TitleText, KeyStyle::kThree);
  out["title"] = std::move(title);
  json custom = json::array();
  for (const auto& group : w.F_CustomTextList) {
    json items = json::array();
    for (const auto& item : group->value) items.push_back(TextJson(*item, KeyStyle::kPlain));
    custom.push_back({{"key", KeyText(group->flag, 4)}, {"items", std::move(items)}});
  }
  out["custom_texts"] = std::move(custom);
  json icons = json::array();
  for (const auto& group : w.F_Icons.F_IconList) {
    icons.push_back(
        {{"key", KeyText(group->flag, 4)}, {"items", IndexedJson(group->value, false, LayoutCodec(kIconLayout))}});
  }
  out["icons"] = std::move(icons);
  out["extra"] = TextJson(w.F_ExtraData, KeyStyle::kThree, kExtraPosLayout);
  json timers = json::array();
  for (const auto& group : w.F_Timers) {
    json items = json::array();
    for (const auto& timer : group->value) {
      json t{{"type", static_cast<uint8_t>(timer->Fn_Type)},
             {"on_close", static_cast<uint8_t>(timer->Fn_OnClose)},
             {"time", static_cast<uint16_t>(timer->Fn_Num)}};
      json positions = Object(8);
      LayoutJson(timer->F_Extra, kTimerExtraLayout, positions);
      t["positions"] = std::move(positions);
      t["font"] = TextJson(timer->F_Font, KeyStyle::kThree);
      t["font_key"] = static_cast<uint32_t>(timer->F_nFlag);
      items.push_back(std::move(t));
    }
    timers.push_back({{"key", KeyText(group->flag, 4)}, {"items", std::move(items)}});
  }
  out["timers"] = std::move(timers);
  json turntable = Object(6);
  turntable["present"] = w.F_IsTurntable;
  if (w.F_IsTurntable == 1) {
    turntable["order"] = KeyedJson(w.F_IsTurnOrsequeList, KeyStyle::kFour, kHexCodec);
    turntable["items"] = KeyedJson(w.F_TurntableList, KeyStyle::kFour, kHexCodec);
    turntable["positions"] = KeyedJson(w.F_TurntablePosList, KeyStyle::kFour, kHexCodec);
    turntable["animation"] = KeyedJson(w.F_BgAnimationList, KeyStyle::kFour, kHexCodec);
  }
  out["turntable"] = std::move(turntable);
  return out;
}

// A presence byte and, when it is 1, the fields of its section.
uint8_t Present(const In& in, std::initializer_list<std::string_view> fields) {
  const auto present = static_cast<uint8_t>(in.Field("present").Num(255));
  if (present == 1) {
    in.Allow(fields);
  } else {
    in.Allow({"present"});
  }
  return present;
}

template <class Item, class Read>
void GroupsFrom(const In& in, FlagGroupList<std::vector<std::unique_ptr<Item>>>& groups, Ctx& ctx, Read read) {
  std::vector<In> keys = in.Items();
  Limit(ctx, in, keys.size(), 65535, "the number of keys");
  for (const In& key : keys) {
    key.Allow({"key", "items"});
    auto group = std::make_unique<FlagGroup<std::vector<std::unique_ptr<Item>>>>(KeyValue(key.Field("key"), 4));
    std::vector<In> items = key.Field("items").Items();
    Limit(ctx, key.Field("items"), items.size(), 255, "the number of items under one key");
    for (const In& item : items) group->value.push_back(read(item));
    groups.Append(std::move(group));
  }
}

void PmWindowFrom(const In& in, TPPCWindow& w, Ctx& ctx) {
  in.Allow({"background", "button", "purchase", "close", "close_caption", "title", "custom_texts", "icons", "extra",
            "timers", "turntable"});
  auto keyed = [&](const In& parent, const char* key, KeyedBlockList& list, const Codec& codec, Widths widths) {
    if (auto field = parent.Opt(key)) KeyedFrom(*field, list, widths, codec, ctx);
  };
  keyed(in, "background", w.F_BgImgList, LayoutCodec(kImageLayout), kWindowWidths);
  In button = in.Field("button");
  if ((w.F_IsBtn = Present(button, {"present", "images", "caption", "download_numbers"})) == 1) {
    keyed(button, "images", w.F_BtnImgList, LayoutCodec(kImages3Layout), kWindowWidths);
    if (auto caption = button.Opt("caption")) TextFrom(*caption, w.F_BtnText, ctx);
    keyed(button, "download_numbers", w.F_DownNums, kHexCodec, kWindowWidths);
  }
  In buy = in.Field("purchase");
  if ((w.F_IsBuy = Present(buy, {"present", "caption"})) == 1) {
    if (auto caption = buy.Opt("caption")) TextFrom(*caption, w.FBuyText, ctx);
  }
  In close = in.Field("close");
  if ((w.F_IsCls = Present(close, {"present", "images", "position", "hints"})) == 1) {
    keyed(close, "images", w.F_ClsImgList, LayoutCodec(kImages3Layout), kWindowWidths);
    keyed(close, "position", w.F_ClsPosList, LayoutCodec(kClsPosLayout), kWindowWidths);
    keyed(close, "hints", w.F_ClsHintList, kHexCodec, Widths{2, 4, 2});
  }
  In close_caption = in.Field("close_caption");
  if ((w.F_IsClsChar = Present(close_caption, {"present", "caption"})) == 1) {
    if (auto caption = close_caption.Opt("caption")) TextFrom(*caption, w.FClsText, ctx);
  }
  In title = in.Field("title");
  if ((w.F_IsTitle = Present(title, {"present", "text"})) == 1) {
    if (auto text = title.Opt("text")) TextFrom(*text, w.F_TitleText, ctx);
  }
  if (auto custom = in.Opt("custom_texts")) {
    GroupsFrom<TPPCText>(*custom, w.F_CustomTextList, ctx, [&](const In& item) {
      auto text = std::make_unique<TPPCText>(false);
      TextFrom(item, *text, ctx);
      return text;
    });
  }
  if (auto icons = in.Opt("icons")) {
    std::vector<In> keys = icons->Items();
    Limit(ctx, *icons, keys.size(), 65535, "the number of keys");
    for (const In& key : keys) {
      key.Allow({"key", "items"});
      auto group = std::make_unique<FlagGroup<IndexedBlockList>>(KeyValue(key.Field("key"), 4));
      IndexedFrom(key.Field("items"), group->value, Widths{2, 0, 2}, LayoutCodec(kIconLayout), ctx);
      w.F_Icons.F_IconList.Append(std::move(group));
    }
  }
  if (auto extra = in.Opt("extra")) TextFrom(*extra, w.F_ExtraData, ctx, kExtraPosLayout);
  if (auto timers = in.Opt("timers")) {
    GroupsFrom<TPPCTimer>(*timers, w.F_Timers, ctx, [&](const In& item) {
      item.Allow({"type", "on_close", "time", "positions", "font", "font_key"});
      auto timer = std::make_unique<TPPCTimer>();
      timer->Fn_Type = static_cast<int32_t>(item.Field("type").Num(255));
      timer->Fn_OnClose = static_cast<int32_t>(item.Field("on_close").Num(255));
      timer->Fn_Num = static_cast<int32_t>(item.Field("time").Num(65535));
      In positions = item.Field("positions");
      std::set<std::string, std::less<>> allowed;
      for (const FieldDef& f : kTimerExtraLayout.fields) allowed.emplace(f.name);
      positions.AllowSet(allowed);
      Bytes extra = LayoutBytes(positions, kTimerExtraLayout);
      std::copy(extra.begin(), extra.end(), timer->F_Extra.begin());
      if (auto font = item.Opt("font")) TextFrom(*font, timer->F_Font, ctx);
      timer->F_nFlag = static_cast<int32_t>(item.Field("font_key").Num(0xFFFFFFFF));
      return timer;
    });
  }
  In turntable = in.Field("turntable");
  if ((w.F_IsTurntable = Present(turntable, {"present", "order", "items", "positions", "animation"})) == 1) {
    keyed(turntable, "order", w.F_IsTurnOrsequeList, kHexCodec, kWindowWidths);
    keyed(turntable, "items", w.F_TurntableList, kHexCodec, kWindowWidths);
    keyed(turntable, "positions", w.F_TurntablePosList, kHexCodec, kWindowWidths);
    keyed(turntable, "animation", w.F_BgAnimationList, kHexCodec, kWindowWidths);
  }
}

// ============================================================================
// HD windows
// ============================================================================

constexpr uint32_t kIconSlotPosition = 2;

Codec ButtonTextCodec(uint32_t position) {
  return position == kIconSlotPosition ? Utf16Codec("text") : LayoutCodec(kBannerLayout);
}

json FontListJson(const THdWindow::TFontList& list) {
  json out = json::array();
  for (const auto& group : list) {
    out.push_back({{"key", KeyText(group->flag, 4)}, {"font", TextJson(group->value, KeyStyle::kPlain)}});
  }
  return out;
}

void FontListFrom(const In& in, THdWindow::TFontList& list, Ctx& ctx) {
  std::vector<In> items = in.Items();
  Limit(ctx, in, items.size(), 255, "the number of font blocks");
  for (const In& item : items) {
    item.Allow({"key", "font"});
    auto group = std::make_unique<FlagGroup<TPPCText>>(KeyValue(item.Field("key"), 4), false);
    TextFrom(item.Field("font"), group->value, ctx);
    list.Append(std::move(group));
  }
}

json HdWindowJson(const THdWindow& w, uint32_t position) {
  json out = Object(16);
  out["background"] = KeyedJson(w.F_BgImgList, KeyStyle::kFour, LayoutCodec(kHdBgLayout));
  out["button_images"] = KeyedJson(w.F_BtnImgList, KeyStyle::kFour, LayoutCodec(kImages3Layout));
  out["titles"] = KeyedJson(w.F_TitleTextList, KeyStyle::kFour, Utf16Codec("text"));
  out["descriptions"] = KeyedJson(w.F_DescTextList, KeyStyle::kFour, Utf16Codec("text"));
  out["button_texts"] = KeyedJson(w.F_BtnTextList, KeyStyle::kFour, ButtonTextCodec(position));
  out["title_fonts"] = FontListJson(w.F_TitleFontList);
  out["description_fonts"] = FontListJson(w.F_DescFontList);
  out["button_font"] = TextJson(w.F_BtnFont, KeyStyle::kThree);
  out["enter_font"] = TextJson(w.F_EnterFont, KeyStyle::kThree);
  out["banner_type"] = KeyedJson(w.F_BannerType, KeyStyle::kFour, LayoutCodec(kBannerTypeLayout));
  out["close_images"] = KeyedJson(w.F_BtnCloseImgList, KeyStyle::kFour, LayoutCodec(kImages3Layout));
  out["close_font"] = TextJson(w.F_BtnCloseFont, KeyStyle::kThree);
  out["close_descriptions"] = KeyedJson(w.F_DescCloseTextList, KeyStyle::kFour, Utf16Codec("text"));
  out["close_description_font"] = TextJson(w.F_DescCloseFont, KeyStyle::kThree);
  return out;
}

void HdWindowFrom(const In& in, THdWindow& w, uint32_t position, Ctx& ctx) {
  in.Allow({"background", "button_images", "titles", "descriptions", "button_texts", "title_fonts", "description_fonts",
            "button_font", "enter_font", "banner_type", "close_images", "close_font", "close_descriptions",
            "close_description_font"});
  auto keyed = [&](const char* key, KeyedBlockList& list, const Codec& codec, int len) {
    if (auto field = in.Opt(key)) KeyedFrom(*field, list, Widths{2, 4, len}, codec, ctx);
  };
  auto text = [&](const char* key, TPPCText& block) {
    if (auto field = in.Opt(key)) TextFrom(*field, block, ctx);
  };
  keyed("background", w.F_BgImgList, LayoutCodec(kHdBgLayout), 1);
  keyed("button_images", w.F_BtnImgList, LayoutCodec(kImages3Layout), 1);
  keyed("titles", w.F_TitleTextList, Utf16Codec("text"), 2);
  keyed("descriptions", w.F_DescTextList, Utf16Codec("text"), 2);
  keyed("button_texts", w.F_BtnTextList, ButtonTextCodec(position), 2);
  if (auto fonts = in.Opt("title_fonts")) FontListFrom(*fonts, w.F_TitleFontList, ctx);
  if (auto fonts = in.Opt("description_fonts")) FontListFrom(*fonts, w.F_DescFontList, ctx);
  text("button_font", w.F_BtnFont);
  text("enter_font", w.F_EnterFont);
  keyed("banner_type", w.F_BannerType, LayoutCodec(kBannerTypeLayout), 1);
  keyed("close_images", w.F_BtnCloseImgList, LayoutCodec(kImages3Layout), 1);
  text("close_font", w.F_BtnCloseFont);
  keyed("close_descriptions", w.F_DescCloseTextList, Utf16Codec("text"), 2);
  text("close_description_font", w.F_DescCloseFont);
}

// ============================================================================
// Nodes
// ============================================================================

template <class Node>
void CommonNodeJson(const Node& node, json& out) {
  json needs = json::array();
  for (const auto& need : node.FNeedList) needs.push_back(NeedJson(*need));
  out["needs"] = std::move(needs);
  out["url"] = {{"urls", KeyedJson(node.FUrl.UrlList(), KeyStyle::kThree, Utf8Codec("url"))},
                {"types", IndexedJson(node.FUrl.TypeList(), false, Utf8Codec("words"))}};
  out["stats"] = KeyedJson(node.FStat.StatList(), KeyStyle::kThree, Utf8Codec("text"));
}

template <class Node>
void NodeTailJson(const Node& node, json& out, bool hd) {
  json numbers = json::array();
  for (size_t i = 0; i < node.FNumsList.size(); ++i) {
    const TPPCDataBase& block = *node.FNumsList[i];
    json entry{{"flag", block.flag.value()}};
    // In an HD node block 0 is the display limit: the flag is the limit, the
    // text names the counter.
    EntryJson(block.data, hd && i == THdNode::kTotalLimitNums ? Utf8Codec("text") : kHexCodec, entry);
    numbers.push_back(std::move(entry));
  }
  out["numbers"] = std::move(numbers);
  out["note"] = node.FNote ? Utf16Json(node.FNote->data) : json("");
}

json PmNodeJson(const TPPCNode& node) {
  json out = Object(12);
  out["position"] = node.Pos();
  out["round"] = node.Round();
  out["number"] = node.Num();
  CommonNodeJson(node, out);
  out["window"] = PmWindowJson(node.FWindow);
  NodeTailJson(node, out, false);
  return out;
}

json HdNodeJson(const THdNode& node) {
  json out = Object(12);
  out["position"] = node.Pos();
  out["round"] = node.Round();
  out["number"] = node.Num();
  out["close_type"] = node.FCloseType;
  CommonNodeJson(node, out);
  out["window"] = HdWindowJson(node.FWindow, node.Fn_Pos);
  NodeTailJson(node, out, true);
  return out;
}

template <class Node>
void NodeFrom(const In& in, Node& node, Ctx& ctx, bool hd) {
  if (hd) {
    in.Allow({"position", "round", "number", "close_type", "needs", "url", "stats", "window", "numbers", "note"});
  } else {
    in.Allow({"position", "round", "number", "needs", "url", "stats", "window", "numbers", "note"});
  }
  const uint32_t position = in.Field("position").Num(255);
  const uint32_t round = in.Field("round").Num(255);
  const uint32_t number = in.Field("number").Num(255);
  node.SetFlag(MakeFlag(position, round, number));
  if (auto needs = in.Opt("needs")) {
    std::vector<In> items = needs->Items();
    Limit(ctx, *needs, items.size(), 255, "the number of needs");
    for (const In& item : items) NeedFrom(item, *node.GetNeed(static_cast<int64_t>(node.FNeedList.size()), true), ctx);
  }
  if (auto url = in.Opt("url")) {
    url->Allow({"urls", "types"});
    if (auto urls = url->Opt("urls")) {
      KeyedFrom(*urls, node.FUrl.UrlList(),
                Widths{TPPCUrl::kUrlList.count, TPPCUrl::kUrlList.flag, TPPCUrl::kUrlList.len}, Utf8Codec("url"), ctx);
    }
    if (auto types = url->Opt("types")) {
      IndexedFrom(*types, node.FUrl.TypeList(),
                  Widths{TPPCUrl::kTypeList.count, TPPCUrl::kTypeList.flag, TPPCUrl::kTypeList.len}, Utf8Codec("words"),
                  ctx);
    }
  }
  if (auto stats = in.Opt("stats")) {
    KeyedFrom(*stats, node.FStat.StatList(),
              Widths{TPPCStat::kStatList.count, TPPCStat::kStatList.flag, TPPCStat::kStatList.len}, Utf8Codec("text"),
              ctx);
  }
  if (auto numbers = in.Opt("numbers")) {
    std::vector<In> items = numbers->Items();
    Limit(ctx, *numbers, items.size(), 255, "the number of number blocks");
    for (const In& item : items) {
      item.ExpectObject();
      auto block = std::make_unique<TPPCDataBase>();
      block->flag = item.Field("flag").Num(255);
      block->data = EntryBytes(item, item.Has("text") ? Utf8Codec("text") : kHexCodec, "flag");
      Limit(ctx, item, block->data.size(), 65535, "the entry's length in bytes");
      node.FNumsList.push_back(std::move(block));
    }
  }
  node.FNote = std::make_unique<TPPCDataBase>();
  if (auto note = in.Opt("note")) {
    node.FNote->data = TextBytes(*note, true);
    Limit(ctx, *note, node.FNote->data.size(), 65535, "the note's length in bytes");
  }
}

// ============================================================================
// Images
// ============================================================================

bool IsSafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|') {
      return false;
    }
  }
  return name.back() != '.' && name.back() != ' ';
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Stored names come from the file being read: they never choose a folder.
std::string ImageFileName(const std::string& stored, size_t index, std::unordered_set<std::string>& taken) {
  std::string name = stored;
  if (!IsSafeFileName(name) || taken.contains(LowerAscii(name))) {
    std::string extension = ".bin";
    const size_t dot = stored.rfind('.');
    if (dot != std::string::npos && stored.size() - dot <= 6 && IsSafeFileName(stored.substr(dot + 1))) {
      extension = stored.substr(dot);
    }
    name = "image-" + std::to_string(index) + extension;
  }
  taken.insert(LowerAscii(name));
  return name;
}

json ImagesJson(const TPPCImage& store, const DumpOptions& options) {
  json out = json::array();
  std::unordered_set<std::string> taken;
  const auto& images = store.ImageList();
  fs::path folder;
  if (options.images_dir) {
    std::error_code ec;
    folder = fs::relative(*options.images_dir, options.json_dir, ec);
    if (ec || folder.empty()) folder = fs::absolute(*options.images_dir);
  }
  for (size_t i = 0; i < images.size(); ++i) {
    const TPPCImgData& image = *images[i];
    std::span<const uint8_t> all = image.data;
    std::span<const uint8_t> bytes = all.subspan(0, image.ldata);
    json entry{{"index", i}, {"flag", image.flag}};
    entry["name"] = Utf16Json(all.subspan(image.ldata + image.lmd5, image.lname));
    entry["md5"] = Utf8Json(all.subspan(image.ldata, image.lmd5));
    if (options.images_dir) {
      const std::string name =
          ImageFileName(entry["name"].is_string() ? entry["name"].get<std::string>() : "", i, taken);
      const fs::path target = *options.images_dir / fs::path(name);
      std::string error;
      if (!WriteFileAtomically(target, bytes, error)) throw std::runtime_error(error);
      entry["file"] = (folder / fs::path(name)).generic_string();
    } else {
      entry["data"] = ToBase64(bytes);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// Image file bytes followed by the digest text and the name.
Bytes ImageData(const In& item, const Ctx& ctx, std::string& file_name) {
  // Room for the digest text and a name behind the image bytes.
  constexpr size_t kSpare = 32 + 2 * 260;
  if (auto data = item.Opt("data")) {
    if (item.Has("file")) item.Fail("give either \"file\" or \"data\"");
    auto decoded = FromBase64(data->Str());
    if (!decoded) data->Fail("expected base64 text");
    return std::move(*decoded);
  }
  In file = item.Field("file");
  const fs::path path = ctx.base_dir / fs::path(file.Str());
  std::string error;
  auto read = ReadFile(path, error, kSpare);
  if (!read) file.Fail("cannot read image file " + path.string() + ": " + error);
  file_name = fs::path(file.Str()).filename().string();
  return std::move(*read);
}

void ImagesFrom(const In& in, TPPCImage& store, Ctx& ctx) {
  std::vector<In> items = in.Items();
  Limit(ctx, in, items.size(), TPPCImage::kMaxImages, "the number of images");
  // The store takes images only from their encoding: one image at a time,
  // in one reused buffer.
  WriteStream encoded;
  for (const In& item : items) {
    item.Allow({"index", "flag", "name", "md5", "file", "data"});
    std::string file_name;
    TPPCImgData image;
    image.data = ImageData(item, ctx, file_name);
    image.flag = item.Opt("flag") ? item.Field("flag").Num(0xFFFFFFFF) : 0;
    image.ldata = static_cast<uint32_t>(image.data.size());
    Bytes md5;
    if (auto field = item.Opt("md5")) {
      md5 = TextBytes(*field, false);
    } else {
      std::string digest = DigestText(image.data);
      md5.assign(digest.begin(), digest.end());
    }
    Bytes name;
    if (auto field = item.Opt("name")) {
      name = TextBytes(*field, true);
    } else {
      std::string utf16 = StringToUtf16Le(Utf8ToUtf16(file_name));
      name.assign(utf16.begin(), utf16.end());
    }
    image.lmd5 = static_cast<uint32_t>(md5.size());
    image.lname = static_cast<uint32_t>(name.size());
    image.data.insert(image.data.end(), md5.begin(), md5.end());
    image.data.insert(image.data.end(), name.begin(), name.end());
    encoded.Seek(0);
    encoded.WriteNumber(1, 2);
    image.SaveToStream(encoded);
    ReadStream stream(std::span<const uint8_t>(encoded.Bytes().data(), encoded.Position()));
    store.Parse(stream);
  }
}

// ============================================================================
// Frame
// ============================================================================

template <size_t N>
json MarkerJson(const std::array<uint8_t, N>& marker) {
  return Utf8Json(marker);
}

template <size_t N>
void MarkerFrom(const In& in, std::array<uint8_t, N>& marker) {
  Bytes bytes = TextBytes(in, false);
  if (bytes.size() != N) in.Fail("a marker is exactly " + std::to_string(N) + " bytes");
  std::copy(bytes.begin(), bytes.end(), marker.begin());
}

}  // namespace

ordered_json DocumentToJson(Document& doc, const DumpOptions& options) {
  const TPPCFileParse& config = *doc.config;
  const Frame& frame = doc.frame;
  json out = Object(16);
  out["upt"] = kJsonLayoutVersion;
  if (frame.header) {
    const HeaderFill& h = *frame.header;
    out["header"] = {{"num1", h.num1}, {"add1", h.add1}, {"num2", h.num2}, {"add2", h.add2}, {"num3", h.num3}};
    if (frame.num4) out["header"]["num4"] = *frame.num4;
  }
  out["marker"] = MarkerJson(frame.marker);
  out["revision"] = frame.EarlierRevision() ? "earlier" : "current";
  out["images"] = ImagesJson(config.DataImgs(), options);
  json pm = json::array();
  for (const auto& node : config.DataNode()) pm.push_back(PmNodeJson(*node));
  out["pm_nodes"] = std::move(pm);
  out["run_list"] = IndexedJson(config.RunList(), true, kHexCodec);
  if (frame.hd) {
    const THdPromData& hd = config.HdPromData();
    json section{
        {"marker", MarkerJson(frame.hd->marker)}, {"reserve", ToHex(hd.FReserve)}, {"data_id", frame.hd->data_id}};
    if (frame.hd->next_pos) section["next_pos"] = *frame.hd->next_pos;
    json nodes = json::array();
    for (const auto& node : hd.DataNode()) nodes.push_back(HdNodeJson(*node));
    section["nodes"] = std::move(nodes);
    out["hd_section"] = std::move(section);
  } else {
    out["hd_section"] = nullptr;
  }
  if (!frame.trailing.empty()) out["trailing"] = ToHex(frame.trailing);
  if (doc.damage) {
    out["damage"] = {{"offset", doc.damage->offset}, {"where", doc.damage->where}, {"problem", doc.damage->problem}};
  }
  return out;
}

Document DocumentFromJson(const nlohmann::json& root, const fs::path& base_dir, std::vector<LimitIssue>& limits) {
  In in(root, "$");
  in.Allow(
      {"upt", "header", "marker", "revision", "images", "pm_nodes", "run_list", "hd_section", "trailing", "damage"});
  if (in.Has("damage")) {
    in.Field("damage").Fail("the dump is of a damaged file; remove this field to build what was read");
  }
  if (auto version = in.Opt("upt"); version && version->Num(0xFFFFFFFF) != kJsonLayoutVersion) {
    version->Fail("this upt reads layout version " + std::to_string(kJsonLayoutVersion));
  }
  Ctx ctx{&limits, base_dir};
  Document doc;
  doc.config = std::make_unique<TPPCFileParse>();
  TPPCFileParse& config = *doc.config;
  Frame& frame = doc.frame;

  if (auto header = in.Opt("header")) {
    header->Allow({"num1", "add1", "num2", "add2", "num3", "num4"});
    frame.header = HeaderFill{static_cast<uint16_t>(header->Field("num1").Num(65535)),
                              static_cast<uint16_t>(header->Field("add1").Num(65535)),
                              static_cast<uint16_t>(header->Field("num2").Num(65535)),
                              static_cast<uint16_t>(header->Field("add2").Num(65535)),
                              static_cast<uint8_t>(header->Field("num3").Num(255))};
    if (auto num4 = header->Opt("num4")) frame.num4 = num4->Num(0xFFFFFFFF);
  }
  if (auto marker = in.Opt("marker")) MarkerFrom(*marker, frame.marker);
  if (auto images = in.Opt("images")) ImagesFrom(*images, config.DataImgs(), ctx);
  if (auto nodes = in.Opt("pm_nodes")) {
    std::vector<In> items = nodes->Items();
    Limit(ctx, *nodes, items.size(), 255, "the number of PM nodes");
    for (const In& item : items) {
      auto node = std::make_unique<TPPCNode>();
      NodeFrom(item, *node, ctx, false);
      PmWindowFrom(item.Field("window"), node->FWindow, ctx);
      if (frame.EarlierRevision() && !node->FWindow.F_Timers.empty()) {
        item.Field("window").Field("timers").Fail(
            "windows of an earlier-revision file (marker other than the current one) hold no timers");
      }
      config.DataNode().Append(std::move(node));
    }
  }
  if (auto run = in.Opt("run_list")) {
    IndexedFrom(*run, config.RunList(),
                Widths{TPPCFileParse::kRunList.count, TPPCFileParse::kRunList.flag, TPPCFileParse::kRunList.len},
                kHexCodec, ctx);
  }
  std::optional<In> hd_in = in.Opt("hd_section");
  if (hd_in && !hd_in->v().is_null()) {
    hd_in->Allow({"marker", "reserve", "data_id", "next_pos", "nodes"});
    HdFrame hd;
    std::copy(kHdSectionMarker.begin(), kHdSectionMarker.end(), hd.marker.begin());
    if (auto marker = hd_in->Opt("marker")) MarkerFrom(*marker, hd.marker);
    if (auto data_id = hd_in->Opt("data_id")) hd.data_id = static_cast<uint8_t>(data_id->Num(255));
    if (auto next_pos = hd_in->Opt("next_pos")) hd.next_pos = next_pos->Num(0xFFFFFFFF);
    if (auto reserve = hd_in->Opt("reserve")) {
      Bytes bytes = reserve->Hex();
      if (bytes.size() != THdPromData::kReserveSize) reserve->Fail("expected 64 bytes of hexadecimal");
      std::copy(bytes.begin(), bytes.end(), config.HdPromData().FReserve.begin());
    }
    frame.hd = hd;
    if (auto nodes = hd_in->Opt("nodes")) {
      std::vector<In> items = nodes->Items();
      Limit(ctx, *nodes, items.size(), 255, "the number of HD nodes");
      for (const In& item : items) {
        auto node = std::make_unique<THdNode>();
        NodeFrom(item, *node, ctx, true);
        node->FCloseType = item.Field("close_type").Num(0xFFFFFFFF);
        HdWindowFrom(item.Field("window"), node->FWindow, node->Fn_Pos, ctx);
        config.HdPromData().DataNode().Append(std::move(node));
      }
    }
  } else if (!hd_in) {
    HdFrame hd;
    std::copy(kHdSectionMarker.begin(), kHdSectionMarker.end(), hd.marker.begin());
    frame.hd = hd;
  }
  if (auto trailing = in.Opt("trailing")) {
    frame.trailing = trailing->Hex();
    if (!frame.hd && frame.trailing.size() >= THdPromData::kMinSectionBytes) {
      trailing->Fail("without an HD section at most 99 bytes may follow the run list; more would be read as one");
    }
  }
  return doc;
}

// ============================================================================
// Writing JSON
// ============================================================================

namespace {

constexpr int kIndentStep = 2;

// What the writer does with each byte of a text.
enum class ByteClass : uint8_t { kCopy, kEscape, kNonAscii };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (size_t c = 0; c < classes.size(); ++c) {
    if (c < 0x20 || c == '"' || c == '\\') classes[c] = ByteClass::kEscape;
    if (c >= 0x80) classes[c] = ByteClass::kNonAscii;
  }
  return classes;
}();

// True when none of the 8 bytes at `p` is a control character, a quote, a
// backslash or beyond ASCII: the common case, tested a word at a time.
bool PlainWord(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  auto any_below = [&](uint64_t x, uint64_t n) { return (x - kOnes * n) & ~x & kHighs; };
  return ((w & kHighs) | any_below(w, 0x20) | any_below(w ^ (kOnes * '"'), 1) | any_below(w ^ (kOnes * '\\'), 1)) == 0;
}

// False when `text` has a byte beyond ASCII; `out` then holds part of it.
// Otherwise appends `text` quoted and escaped as the JSON library does,
// copying the runs that need no escape.
bool AppendAsciiString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    while (i + 8 <= text.size() && PlainWord(text.data() + i)) i += 8;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    const ByteClass kind = kByteClasses[c];
    if (kind == ByteClass::kCopy) continue;
    if (kind == ByteClass::kNonAscii) return false;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
  return true;
}

void AppendString(const std::string& text, std::string& out) {
  const size_t start = out.size();
  if (AppendAsciiString(text, out)) return;
  // The library checks UTF-8 and reports bad sequences; leave such texts to it.
  out.resize(start);
  out += ordered_json(text).dump();
}

template <class Integer>
void AppendNumber(Integer number, std::string& out) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  out.append(digits, end);
}

void AppendValue(const ordered_json& value, std::string& out, int indent) {
  switch (value.type()) {
    case ordered_json::value_t::object: {
      const auto& members = *value.get_ptr<const ordered_json::object_t*>();
      if (members.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out += ",\n";
        first = false;
        out.append(static_cast<size_t>(indent + kIndentStep), ' ');
        AppendString(key, out);
        out += ": ";
        AppendValue(member, out, indent + kIndentStep);
      }
      out += '\n';
      out.append(static_cast<size_t>(indent), ' ');
      out += '}';
      return;
    }
    case ordered_json::value_t::array: {
      const auto& items = *value.get_ptr<const ordered_json::array_t*>();
      if (items.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      bool first = true;
      for (const ordered_json& item : items) {
        if (!first) out += ",\n";
        first = false;
        out.append(static_cast<size_t>(indent + kIndentStep), ' ');
        AppendValue(item, out, indent + kIndentStep);
      }
      out += '\n';
      out.append(static_cast<size_t>(indent), ' ');
      out += ']';
      return;
    }
    case ordered_json::value_t::string:
      AppendString(*value.get_ptr<const std::string*>(), out);
      return;
    case ordered_json::value_t::number_unsigned:
      AppendNumber(value.get<uint64_t>(), out);
      return;
    case ordered_json::value_t::number_integer:
      AppendNumber(value.get<int64_t>(), out);
      return;
    case ordered_json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case ordered_json::value_t::null:
      out += "null";
      return;
    default:
      // Floating point and binary values: the dump never writes them.
      out += value.dump();
  }
}

}  // namespace

void AppendJson(const ordered_json& value, std::string& out) { AppendValue(value, out, 0); }

}  // namespace upt
