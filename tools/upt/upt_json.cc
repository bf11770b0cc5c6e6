/*
 * Converts a Document to and from its JSON form. Dumping walks the document once and emits events
 * to a JsonOut: TextOut streams text matching ordered_json::dump(2) in pieces, TreeOut builds an
 * ordered_json. Reading wraps the parsed tree in In, which spells out a path such as
 * $.pm_nodes[2].window only for error messages, and rebuilds each part with a *From function that
 * accepts the members its *Json counterpart writes. Values beyond their fields' limits are
 * collected in a Ctx instead of failing. Bytes that do not decode as text or fit a layout appear
 * as hexadecimal.
 */
#include "upt_json.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <unordered_set>

#include "base/utf.h"
#include "container/node.h"

namespace upt {

using namespace zvxpp;
namespace fs = std::filesystem;
using json = ordered_json;

// ============================================================================
// Names
// ============================================================================

namespace {

// The names of a code list after its first entry, which names no code.
std::vector<std::string> CodeNames(const TextList& list) {
  std::vector<std::string> names;
  for (size_t i = 1; i < list.size(); ++i) names.push_back(Utf16ToUtf8(list[i]));
  return names;
}

// Built on the first call only; a position in this vector is the language code, so code 0 names
// the list's second entry, the first naming no code.
const std::vector<std::string>& LanguageNames() {
  static const std::vector<std::string> kNames = CodeNames(NodeLangList());
  return kNames;
}

// Appends one part of a key text: "*" for any value, a language's name, or
// the number.
void AppendKeyPart(uint32_t value, bool language, std::string& text) {
  // Only the first part is turned into a language name, and only for codes the list covers; any
  // other code prints as digits.
  if (value == kAnyPart) {
    text += '*';
  } else if (language && value < LanguageNames().size()) {
    text += LanguageNames()[value];
  } else {
    char digits[16];
    text.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
  }
}

// KeyText, written into `text` (cleared first).
void FormatKeyText(uint32_t flag, int parts, std::string& text) {
  text.clear();
  // Bits 16 to 23 hold the language, 8 to 15 the licence, 0 to 7 the user and 24 to 31 the
  // selector, so 0x02010304 gives language 1, licence 3, user 4 and selector 2.
  AppendKeyPart((flag >> 16) & 0xFF, true, text);
  text += '/';
  AppendKeyPart((flag >> 8) & 0xFF, false, text);
  text += '/';
  AppendKeyPart(flag & 0xFF, false, text);
  if (parts == 4) {
    // The selector part has no "any" value: 255 is written as the number.
    text += '/';
    char digits[16];
    text.append(digits, std::to_chars(std::begin(digits), std::end(digits), flag >> 24).ptr);
  }
}

}  // namespace

// Codes past the list answer their decimal text, so every code has some name.
std::string LanguageName(uint32_t index) {
  if (index < LanguageNames().size()) return LanguageNames()[index];
  return std::to_string(index);
}

std::string LicenceName(uint32_t code) {
  static const std::vector<std::string> kNames = CodeNames(NodeLicenseList());
  if (code < kNames.size()) return kNames[code];
  return std::to_string(code);
}

std::string KeyText(uint32_t flag, int parts) {
  std::string text;
  FormatKeyText(flag, parts, text);
  return text;
}

namespace {

// ============================================================================
// Writing JSON
// ============================================================================

constexpr int kIndentStep = 2;

// What the writer does with each byte of a text.
enum class ByteClass : uint8_t { kCopy, kEscape, kNonAscii };

// Bytes not set here stay kCopy, the enum's zero value: printable ASCII, DEL included, needs no
// escape.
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
  // The usual word trick: (x minus n in every byte) & ~x keeps a high bit only where some byte is
  // below n, valid for bytes under 0x80, which the high-bit test covers separately. XOR with the
  // quote or backslash repeated turns that byte into zero, so below 1 means equal.
  auto any_below = [&](uint64_t x, uint64_t n) { return (x - kOnes * n) & ~x & kHighs; };
  // Plain only when every term is zero: no high bit, no byte below 0x20, no quote and no
  // backslash.
  return ((w & kHighs) | any_below(w, 0x20) | any_below(w ^ (kOnes * '"'), 1) | any_below(w ^ (kOnes * '\\'), 1)) == 0;
}

// False when `text` has a byte beyond ASCII; `out` then holds part of it.
// Otherwise appends `text` quoted and escaped as the JSON library does,
// copying the runs that need no escape.
bool AppendAsciiString(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  // `run` marks where the bytes not yet copied begin; a plain stretch is copied in one append when
  // an escape or the end is reached.
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    while (i + 8 <= text.size() && PlainWord(text.data() + i)) i += 8;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    const ByteClass kind = kByteClasses[c];
    if (kind == ByteClass::kCopy) continue;
    // Returns with `out` holding the opening quote and part of the text; AppendString cuts that
    // back.
    if (kind == ByteClass::kNonAscii) return false;
    // Example: for a"b the quote at index 1 flushes "a", sets run to 2 and writes \", then the
    // final append adds b, giving "a\"b".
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

void AppendString(std::string_view text, std::string& out) {
  // `start` lets the fast path's partial output be cut away before the library writes the whole
  // text.
  const size_t start = out.size();
  if (AppendAsciiString(text, out)) return;
  // The library checks UTF-8 and reports bad sequences; leave such texts to it.
  out.resize(start);
  out += ordered_json(std::string(text)).dump();
}

template <class Integer>
void AppendNumber(Integer number, std::string& out) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  out.append(digits, end);
}

// Receives a JSON value as a sequence of events, as the dump writes it.
class JsonOut {
 public:
  virtual ~JsonOut() = default;

  virtual void BeginObject() = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  // Inside an object: the next value is this member's.
  JsonOut& Key(std::string_view key) {
    OnKey(key);
    return *this;
  }
  virtual void String(std::string_view text) = 0;
  // REQUIRES: `text` is ASCII without quotes, backslashes or control
  // characters (hexadecimal, base64), so it is written without a scan.
  virtual void PlainString(std::string_view text) = 0;
  virtual void Null() = 0;
  template <std::integral Integer>
  void Number(Integer value) {
    // bool is an integral type; refusing it keeps a flag from reaching the output as 0 or 1
    // through this path.
    static_assert(!std::is_same_v<Integer, bool>);
    // Every integer width reaches one of two overrides, widened to int64_t or uint64_t.
    if constexpr (std::is_signed_v<Integer>) {
      Signed(value);
    } else {
      Unsigned(value);
    }
  }

 protected:
  virtual void OnKey(std::string_view key) = 0;
  virtual void Signed(int64_t value) = 0;
  virtual void Unsigned(uint64_t value) = 0;
};

// True when `text` can be written between quotes as it is: no control
// characters, quotes, backslashes or bytes beyond ASCII.
bool PlainText(std::string_view text) {
  // Whole words first, then the last 0 to 7 bytes by table; an empty text is plain.
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    if (!PlainWord(text.data() + i)) return false;
  }
  for (; i < text.size(); ++i) {
    if (kByteClasses[static_cast<uint8_t>(text[i])] != ByteClass::kCopy) return false;
  }
  return true;
}

// Writes the text that ordered_json::dump(2) writes for the same value, in
// pieces of about kPiece bytes handed to a sink (the last by Finish).
class TextOut final : public JsonOut {
 public:
  using Sink = std::function<void(std::string_view)>;
  // 256 KiB.
  static constexpr size_t kPiece = size_t{256} << 10;

  explicit TextOut(Sink sink) : sink_(std::move(sink)), buffer_(new char[kPiece]), capacity_(kPiece) {}

  // Hands on the text not yet handed on.
  void Finish() {
    // The sink never receives an empty piece.
    if (size_ > 0) sink_(std::string_view(buffer_.get(), size_));
    size_ = 0;
  }

  void BeginObject() override { Open('{'); }
  void EndObject() override { Close('}'); }
  void BeginArray() override { Open('['); }
  void EndArray() override { Close(']'); }
  void String(std::string_view text) override {
    BeforeValue();
    // Plain texts are copied straight between quotes; others are escaped into a temporary first.
    if (PlainText(text)) {
      Quoted(text);
    } else {
      std::string escaped;
      AppendString(text, escaped);
      Put(escaped);
    }
  }
  void PlainString(std::string_view text) override {
    BeforeValue();
    Quoted(text);
  }
  void Null() override {
    BeforeValue();
    Put("null");
  }

 private:
  struct Level {
    bool array;
    bool empty = true;
  };

  // The fast path copies a fixed kLineCopy bytes of line start, then writes the quoted key and ":
  // " right after the counted part, all inside one reserved stretch. Keys that need escapes, and
  // levels so deep that the indent exceeds 30 spaces, go through NextLine and AppendString
  // instead.
  void OnKey(std::string_view key) override {
    const size_t indent = kIndentStep * levels_.size();
    // Member names are the dump's own identifiers: no escapes.
    if (!PlainText(key) || 2 + indent > kLineCopy) {
      NextLine();
      std::string quoted;
      AppendString(key, quoted);
      quoted += ": ";
      Put(quoted);
      return;
    }
    // Room for the fixed copy, the key, both quotes, the colon and the space.
    char* at = Room(kLineCopy + key.size() + 4);
    at += LineStart(at, indent);
    *at++ = '"';
    std::memcpy(at, key.data(), key.size());
    at += key.size();
    std::memcpy(at, "\": ", 3);
    // Four bytes: the opening quote, the closing quote, the colon and the space; LineStart already
    // counted the line start.
    size_ += key.size() + 4;
  }
  void Signed(int64_t value) override {
    BeforeValue();
    // This Number is TextOut's private digit writer, which hides JsonOut::Number inside this
    // class, so the call does not come back through Signed.
    Number(value);
  }
  void Unsigned(uint64_t value) override {
    BeforeValue();
    Number(value);
  }

  // Room for `count` more bytes at the end of the buffer: the text so far
  // is handed on first when it does not fit.
  char* Room(size_t count) {
    // Example: with 10 bytes free and a 30-byte write, the text so far goes to the sink and the
    // write starts a fresh piece.
    if (capacity_ - size_ < count) MakeRoom(count);
    return buffer_.get() + size_;
  }
  void MakeRoom(size_t count) {
    Finish();
    // A single write larger than a piece grows the buffer to its size, and the buffer stays that
    // large.
    if (capacity_ < count) {
      buffer_.reset(new char[count]);
      capacity_ = count;
    }
  }
  // An empty text may have no data: nothing is copied then.
  void Put(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void Put(char c) {
    *Room(1) = c;
    ++size_;
  }
  void Quoted(std::string_view text) {
    // Reserves the text plus two quotes; the copy is skipped for an empty text, whose data may be
    // null.
    char* at = Room(text.size() + 2);
    *at++ = '"';
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at[text.size()] = '"';
    size_ += text.size() + 2;
  }
  template <class Integer>
  void Number(Integer value) {
    // 24 bytes hold any 64-bit integer, whose text is at most 20 characters with its sign.
    constexpr size_t kDigits = 24;
    char* at = Room(kDigits);
    size_ += static_cast<size_t>(std::to_chars(at, at + kDigits, value).ptr - at);
  }

  // Array elements start on their own line; member values follow their key.
  void BeforeValue() {
    // At top level, and after a key that has already opened the line, the value follows directly.
    if (!levels_.empty() && levels_.back().array) NextLine();
  }
  void NextLine() {
    const size_t indent = kIndentStep * levels_.size();
    // Indents up to 30 spaces use the fixed copy; deeper ones build the line start as a string.
    if (2 + indent <= kLineCopy) {
      LineStart(Room(kLineCopy), indent);
      return;
    }
    // Only a level's first element drops the comma.
    const size_t skip = levels_.back().empty ? 1 : 0;
    levels_.back().empty = false;
    Put(std::string(",\n").substr(skip) + std::string(indent, ' '));
  }
  // Writes ",\n" and the indent, or "\n" and the indent for a first line,
  // at `at`, the end of the text, and answers their length. REQUIRES:
  // kLineCopy bytes of room at `at`; 2 + indent <= kLineCopy. Copies a
  // fixed number of bytes (a few moves) and counts only the line start.
  size_t LineStart(char* at, size_t indent) {
    Level& level = levels_.back();
    const size_t skip = level.empty ? 1 : 0;
    level.empty = false;
    // Copies kLineCopy bytes from offset 0 or 1 of the 33-byte source, hence its spare byte;
    // copied bytes past the counted length lie beyond size_ and are overwritten. Example: indent 4
    // gives ",\n" and four spaces, length 6; for a first element "\n" and four spaces, length 5.
    std::memcpy(at, kLineStarts.data() + skip, kLineCopy);
    const size_t length = 2 - skip + indent;
    size_ += length;
    return length;
  }
  void Open(char bracket) {
    BeforeValue();
    Put(bracket);
    // The new level starts empty; the bracket decides array or object.
    levels_.push_back({bracket == '['});
  }
  void Close(char bracket) {
    // An empty container closes right after its opener, giving {} or [] as the dump does;
    // otherwise the closer goes on its own line at the enclosing level's indent.
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
      Put('\n');
      const size_t indent = kIndentStep * levels_.size();
      std::memset(Room(indent), ' ', indent);
      size_ += indent;
    }
    Put(bracket);
  }

  // The longest line start written by a fixed copy, and its source: ",\n"
  // then spaces, with a byte to spare for a first line's copy.
  static constexpr size_t kLineCopy = 32;
  // Byte 0 a comma, byte 1 a newline, bytes 2 to 32 spaces.
  static constexpr std::array<char, kLineCopy + 1> kLineStarts = [] {
    std::array<char, kLineCopy + 1> text{};
    text.fill(' ');
    text[0] = ',';
    text[1] = '\n';
    return text;
  }();

  Sink sink_;
  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0;
  size_t capacity_;
  // One entry per open container, innermost last; empty only at top level.
  std::vector<Level> levels_;
};

// Builds the value as a tree.
class TreeOut final : public JsonOut {
 public:
  void BeginObject() override { open_.push_back(Place(json::object())); }
  void EndObject() override { open_.pop_back(); }
  void BeginArray() override { open_.push_back(Place(json::array())); }
  void EndArray() override { open_.pop_back(); }
  void String(std::string_view text) override { Place(std::string(text)); }
  void PlainString(std::string_view text) override { Place(std::string(text)); }
  void Null() override { Place(nullptr); }

  json Take() { return std::move(root_); }

 private:
  // Kept as a std::string, so the member name does not depend on the caller's buffer.
  void OnKey(std::string_view key) override { key_ = key; }
  void Signed(int64_t value) override { Place(value); }
  void Unsigned(uint64_t value) override { Place(value); }

  json* Place(json value) {
    // A value with no open container becomes the root.
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    // operator[] adds the member or finds one of the same name, whose value is then replaced.
    json& member = parent[key_];
    member = std::move(value);
    return &member;
  }

  json root_;
  std::vector<json*> open_;  // the containers being filled, innermost last
  std::string key_;
};

// ============================================================================
// Reading JSON with paths
// ============================================================================

class In {
 public:
  explicit In(const JsonValue& root) : v_(root) {}

  const JsonValue& v() const { return v_; }
  // "$" for the root, then ".member" and "[index]" steps.
  std::string path() const {
    // Built recursively on demand: the root gives "$", each member adds ".name" and each element
    // "[i]", so $.images[3].file names the fourth image's file member.
    std::string text = parent_ ? parent_->path() : "$";
    if (!parent_) return text;
    if (key_) {
      text += '.';
      text += *key_;
    } else {
      char digits[24];
      text += '[';
      text.append(digits, std::to_chars(std::begin(digits), std::end(digits), index_).ptr);
      text += ']';
    }
    return text;
  }

  [[noreturn]] void Fail(const std::string& problem) const { throw JsonError(path() + ": " + problem); }

  void ExpectObject() const {
    if (!v_.is_object()) Fail("expected an object, found " + TypeName());
  }
  // Every key of the object must be one of `allowed`.
  void Allow(std::initializer_list<std::string_view> allowed) const {
    AllowIf([&](std::string_view key) { return std::find(allowed.begin(), allowed.end(), key) != allowed.end(); });
  }
  template <class Allowed>
  void AllowIf(const Allowed& allowed) const {
    ExpectObject();
    // Fails on the first unknown member, with that member's own path, such as $.header.foo:
    // unknown field.
    for (const JsonMember& member : v_) {
      if (!allowed(member.key)) In(member.value, this, member.key).Fail("unknown field");
    }
  }
  bool Has(std::string_view key) const { return v_.Find(key) != nullptr; }
  // Children refer to their parent for their path: keep the parent alive.
  In Field(std::string_view key) const& {
    ExpectObject();
    const JsonValue* found = v_.Find(key);
    // A missing member is reported against the object's path, naming the member.
    if (!found) Fail("missing required field \"" + std::string(key) + "\"");
    return In(*found, this, key);
  }
  std::optional<In> Opt(std::string_view key) const& {
    ExpectObject();
    const JsonValue* found = v_.Find(key);
    if (!found) return std::nullopt;
    return In(*found, this, key);
  }
  std::vector<In> Items() const& {
    if (!v_.is_array()) Fail("expected an array, found " + TypeName());
    std::vector<In> items;
    items.reserve(v_.size());
    for (size_t i = 0; i < v_.size(); ++i) items.push_back(In(v_[i], this, i));
    return items;
  }
  // Deleted for temporaries: a child keeps a pointer to its parent, so a chain such as
  // in.Field("a").Field("b") would leave the child pointing at a destroyed In.
  In Field(std::string_view key) const&& = delete;
  std::optional<In> Opt(std::string_view key) const&& = delete;
  std::vector<In> Items() const&& = delete;

  uint32_t Num(uint64_t max) const {
    if (!v_.is_number_integer()) Fail("expected an integer, found " + TypeName());
    // Negative integers never pass; an unsigned or non-negative value is compared with max as a
    // 64-bit number. Example: with max 255, both -1 and 300 fail with the range message, and 200
    // returns 200.
    if (v_.is_number_unsigned() || v_.integer() >= 0) {
      const uint64_t n = v_.unsigned_integer();
      if (n <= max) return static_cast<uint32_t>(n);
    }
    // Fail never returns, so no value follows it.
    Fail(v_.NumberText() + " is out of range 0-" + std::to_string(max));
  }
  std::string_view Str() const {
    if (!v_.is_string()) Fail("expected a string, found " + TypeName());
    return v_.text();
  }
  Bytes Hex() const {
    auto bytes = FromHex(Str());
    if (!bytes) Fail("expected hexadecimal digits, two per byte");
    return *bytes;
  }

 private:
  In(const JsonValue& value, const In* parent, std::string_view key) : v_(value), parent_(parent), key_(key) {}
  In(const JsonValue& value, const In* parent, size_t index) : v_(value), parent_(parent), index_(index) {}

  std::string TypeName() const { return v_.type_name(); }

  const JsonValue& v_;
  // The path is only spelt out for an error message.
  const In* parent_ = nullptr;
  std::optional<std::string_view> key_;
  size_t index_ = 0;
};

// `limits` collects values beyond their fields' limits in place of failing the read; `base_dir` is
// the folder relative image file names start from.
struct Ctx {
  std::vector<LimitIssue>* limits;
  fs::path base_dir;
};

// Records and goes on, so one read lists every such value; LoadConfig refuses a runnable
// configuration on the first one. Example: value 300 with max 255 records "... 300 is beyond the
// field's limit of 255" at the value's path.
void Limit(Ctx& ctx, const In& at, uint64_t value, uint64_t max, const std::string& what) {
  if (value > max) {
    ctx.limits->push_back(
        {at.path(), what + " " + std::to_string(value) + " is beyond the field's limit of " + std::to_string(max)});
  }
}

// ============================================================================
// Texts
// ============================================================================

void HexObject(std::span<const uint8_t> bytes, JsonOut& out) {
  out.BeginObject();
  out.Key("hex").PlainString(ToHex(bytes));
  out.EndObject();
}

// UTF-16LE bytes as UTF-8 text; none unless they decode and encode back
// unchanged.
std::optional<std::string> Utf16Text(std::span<const uint8_t> bytes) {
  // ASCII code units, the common case, stand for themselves.
  if (bytes.size() % 2 == 0) {
    // Even lengths are tried as ASCII units first: each pair must be a byte under 0x80 followed by
    // zero, so 41 00 42 00 gives "AB".
    std::string ascii(bytes.size() / 2, '\0');
    bool plain = true;
    for (size_t i = 0; plain && i < ascii.size(); ++i) {
      plain = bytes[2 * i] < 0x80 && bytes[2 * i + 1] == 0;
      ascii[i] = static_cast<char>(bytes[2 * i]);
    }
    if (plain) return ascii;
  }
  // Otherwise the text must survive a round trip to UTF-16LE unchanged; bytes it does not
  // reproduce get no text, so callers show them as hex and build restores them exactly.
  std::string utf8 = Utf16ToUtf8(Utf16LeToString(bytes));
  std::string back = StringToUtf16Le(Utf8ToUtf16(utf8));
  if (back.size() == bytes.size() && std::equal(back.begin(), back.end(), bytes.begin(),
                                                [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
    return utf8;
  }
  return std::nullopt;
}

std::optional<std::string_view> Utf8Text(std::span<const uint8_t> bytes) {
  // Valid UTF-8 is answered as a view of the bytes, without a copy.
  if (!IsValidUtf8(bytes)) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A string when the bytes are such text, else {"hex": ...}.
void Utf16Json(std::span<const uint8_t> bytes, JsonOut& out) {
  if (auto text = Utf16Text(bytes)) {
    out.String(*text);
  } else {
    HexObject(bytes, out);
  }
}

void Utf8Json(std::span<const uint8_t> bytes, JsonOut& out) {
  if (auto text = Utf8Text(bytes)) {
    out.String(*text);
  } else {
    HexObject(bytes, out);
  }
}

// Reads what Utf16Json and Utf8Json write: an object must be {"hex": ...} alone; a string must be
// valid UTF-8 and becomes UTF-16LE bytes when `utf16` is true, else its own bytes.
Bytes TextBytes(const In& in, bool utf16) {
  if (in.v().is_object()) {
    in.Allow({"hex"});
    return in.Field("hex").Hex();
  }
  const std::string_view text = in.Str();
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

// A little-endian field `width` bytes wide at `offset` within an entry; kImage is an image index
// with 0xFFFF for none, kColor a colour written as hex text, kRaw bytes kept as hexadecimal.
struct FieldDef {
  const char* name;
  uint32_t offset;
  uint32_t width;
  Kind kind = Kind::kNum;
};

// `size` is the exact entry length the layout applies to; entries of any other length appear as
// hex.
struct Layout {
  uint32_t size;
  std::vector<FieldDef> fields;
};

// Example: bytes 0A 00 14 00 00 00 01 read as left 10, top 20, extra 0 and extra_sign 1.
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

// "0x" and eight upper-case hexadecimal digits.
std::array<char, 10> ColorText(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 10> text{'0', 'x'};
  for (size_t i = 0; i < 8; ++i) text[2 + i] = kDigits[(value >> (28 - 4 * i)) & 0xF];
  return text;
}

// REQUIRES: bytes.size() == layout.size.
// Writes the layout's fields as members of the open object.
void LayoutJson(std::span<const uint8_t> bytes, const Layout& layout, JsonOut& out) {
  for (const FieldDef& f : layout.fields) {
    // Raw fields are copied as hex below, so no number is loaded for them.
    const uint32_t value = f.kind == Kind::kRaw ? 0 : LoadLe(bytes, f.offset, f.width);
    out.Key(f.name);
    switch (f.kind) {
      case Kind::kNum:
        out.Number(value);
        break;
      case Kind::kImage:
        // The index 0xFFFF stands for no image and appears as null.
        if (value == 0xFFFF) {
          out.Null();
        } else {
          out.Number(value);
        }
        break;
      case Kind::kColor: {
        const std::array<char, 10> text = ColorText(value);
        out.PlainString(std::string_view(text.data(), text.size()));
        break;
      }
      case Kind::kRaw:
        out.PlainString(ToHex(bytes.subspan(f.offset, f.width)));
        break;
    }
  }
}

Bytes LayoutBytes(const In& in, const Layout& layout) {
  // Starts as 0xFF, so bytes no field covers keep that value; every field of the layout is
  // required.
  Bytes bytes(layout.size, 0xFF);
  for (const FieldDef& f : layout.fields) {
    In field = in.Field(f.name);
    // The largest value the field's width holds: 255 for one byte, 65535 for two, 16777215 for
    // three, 0xFFFFFFFF from four up.
    const uint64_t max = f.width >= 4 ? 0xFFFFFFFFull : (1ull << (8 * f.width)) - 1;
    switch (f.kind) {
      case Kind::kNum:
        StoreLe(bytes, f.offset, field.Num(max), f.width);
        break;
      case Kind::kImage:
        // Numbers stop at 0xFFFE so none is taken for the null image 0xFFFF.
        StoreLe(bytes, f.offset, field.v().is_null() ? 0xFFFF : field.Num(0xFFFE), f.width);
        break;
      case Kind::kColor: {
        if (field.v().is_number()) {
          StoreLe(bytes, f.offset, field.Num(max), f.width);
          break;
        }
        const std::string_view text = field.Str();
        uint32_t value = 0;
        // Takes "0x00FF8800", "0X..." or bare hex digits; from_chars must consume the whole rest,
        // so "0x", "0xZZ" and values beyond 32 bits fail.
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
        // A raw field must give exactly its width, for example 46 bytes, 92 hex digits, for the
        // banner's rest.
        if (raw.size() != f.width) field.Fail("expected " + std::to_string(f.width) + " bytes of hexadecimal");
        std::copy(raw.begin(), raw.end(), bytes.begin() + f.offset);
        break;
      }
    }
  }
  return bytes;
}

// Used to allow exactly the layout's field names as members of an entry.
bool HasField(const Layout& layout, std::string_view name) {
  return std::any_of(layout.fields.begin(), layout.fields.end(), [&](const FieldDef& f) { return name == f.name; });
}

// How the bytes of one entry appear in JSON.
struct Codec {
  // A layout, a text in UTF-16 or UTF-8 under `text_key`, or plain hex; every kind falls back to
  // {"hex": ...} for bytes it cannot show.
  enum Type { kLayout, kUtf16, kUtf8, kHex } type;
  const Layout* layout = nullptr;
  const char* text_key = "text";
};

const Codec kHexCodec{Codec::kHex};
Codec LayoutCodec(const Layout& layout) { return Codec{Codec::kLayout, &layout}; }
Codec Utf16Codec(const char* key) { return Codec{Codec::kUtf16, nullptr, key}; }
Codec Utf8Codec(const char* key) { return Codec{Codec::kUtf8, nullptr, key}; }

// Writes the entry's members into the open object.
void EntryJson(std::span<const uint8_t> bytes, const Codec& codec, JsonOut& out) {
  switch (codec.type) {
    case Codec::kLayout:
      // A layout applies only at exactly its size; other sizes, and texts that do not decode, fall
      // through to hex so no bytes are lost.
      if (bytes.size() == codec.layout->size) {
        LayoutJson(bytes, *codec.layout, out);
        return;
      }
      break;
    case Codec::kUtf16:
      if (auto text = Utf16Text(bytes)) {
        out.Key(codec.text_key).String(*text);
        return;
      }
      break;
    case Codec::kUtf8:
      if (auto text = Utf8Text(bytes)) {
        out.Key(codec.text_key).String(*text);
        return;
      }
      break;
    case Codec::kHex:
      break;
  }
  out.Key("hex").PlainString(ToHex(bytes));
}

// The entry's bytes; `id_key` is "key", "flag" or empty.
Bytes EntryBytes(const In& in, const Codec& codec, std::string_view id_key) {
  // Members allowed in any entry: "hex" and the entry's key or flag member.
  auto common = [&](std::string_view key) { return key == "hex" || (!id_key.empty() && key == id_key); };
  // A "hex" member wins whatever the codec, and then only the common members may appear, so a
  // layout or text member beside it fails rather than being ignored.
  if (in.Has("hex")) {
    in.AllowIf(common);
    return in.Field("hex").Hex();
  }
  switch (codec.type) {
    case Codec::kLayout:
      in.AllowIf([&](std::string_view key) { return common(key) || HasField(*codec.layout, key); });
      return LayoutBytes(in, *codec.layout);
    case Codec::kUtf16:
    case Codec::kUtf8:
      in.AllowIf([&](std::string_view key) { return common(key) || key == codec.text_key; });
      return TextBytes(in.Field(codec.text_key), codec.type == Codec::kUtf16);
    case Codec::kHex:
      in.AllowIf(common);
      return in.Field("hex").Hex();
  }
  return {};
}

// ============================================================================
// Flags and block lists
// ============================================================================

enum class KeyStyle { kPlain, kThree, kFour };

// `text` is room for the key's text, reused from key to key.
void KeyJson(uint32_t flag, KeyStyle style, JsonOut& out, std::string& text) {
  // A three-part key whose selector byte is set has no three-part text, so it is written as a
  // number: 0x01000000 prints as 16777216.
  if (style == KeyStyle::kPlain || (style == KeyStyle::kThree && flag > 0xFFFFFF)) {
    out.Number(flag);
  } else {
    FormatKeyText(flag, style == KeyStyle::kThree ? 3 : 4, text);
    out.String(text);
  }
}

uint32_t KeyValue(const In& in, int flag_width) {
  const uint32_t max = MaxForWidth(flag_width);
  // A number is taken as the flag itself, up to what the flag's width holds.
  if (!in.v().is_string()) return in.Num(max);
  const std::string_view text = in.Str();
  std::array<std::string_view, 4> parts;
  size_t count = 0;
  for (size_t start = 0; count <= parts.size(); ++count) {
    const size_t slash = text.find('/', start);
    if (count < parts.size()) parts[count] = text.substr(start, slash - start);
    if (slash == std::string_view::npos) {
      ++count;
      break;
    }
    start = slash + 1;
  }
  if (count != 3 && count != 4) {
    in.Fail("expected a key such as \"en/*/*\" (language/licence/user, with a fourth selector part in four-part keys)");
  }
  if (count == 4 && flag_width < 4) in.Fail("this list's keys have three parts, language/licence/user");
  uint32_t values[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < count; ++i) {
    const std::string_view p = parts[i];
    // "*" means any value only in the first three parts; the selector must be a number.
    if (p == "*" && i < 3) {
      values[i] = kAnyPart;
      continue;
    }
    bool found = false;
    if (i == 0) {
      // Names of language codes 0 to 10 are tried first; a part naming none of them is then read
      // as a number.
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
      in.Fail("key part \"" + std::string(p) + "\" is not a number from 0 to 255" + (i < 3 ? ", \"*\"" : "") +
              (i == 0 ? " or a language code" : ""));
    }
    values[i] = value;
  }
  // A part not given, the selector of a three-part key, stays 0.
  return MakeFlag(values[0], values[1], values[2], values[3]);
}

// Byte widths of a list's entry count, of each entry's flag and of each entry's length;
// MaxForWidth of each gives the limit, and a flag width of 0 means the entries carry no flag.
struct Widths {
  int count, flag, len;
};

// Each entry becomes {"key": ..., then the codec's members}; `key_text` is reused from entry to
// entry.
void KeyedJson(const KeyedBlockList& list, KeyStyle style, const Codec& codec, JsonOut& out) {
  out.BeginArray();
  std::string key_text;
  for (const auto& block : list) {
    out.BeginObject();
    KeyJson(block->flag, style, out.Key("key"), key_text);
    EntryJson(block->data, codec, out);
    out.EndObject();
  }
  out.EndArray();
}

// Each entry is an object with "key" and the codec's members; counts and lengths beyond the widths
// are recorded in ctx, not refused.
void KeyedFrom(const In& in, KeyedBlockList& list, Widths w, const Codec& codec, Ctx& ctx) {
  std::vector<In> items = in.Items();
  Limit(ctx, in, items.size(), MaxForWidth(w.count), "the number of entries");
  for (const In& item : items) {
    item.ExpectObject();
    auto block = std::make_unique<Block>();
    block->flag = KeyValue(item.Field("key"), w.flag);
    block->data = EntryBytes(item, codec, "key");
    Limit(ctx, item, block->data.size(), MaxForWidth(w.len), "the entry's length in bytes");
    list.Append(std::move(block));
  }
}

void IndexedJson(const IndexedBlockList& list, bool flagged, const Codec& codec, JsonOut& out) {
  out.BeginArray();
  for (const auto& block : list) {
    out.BeginObject();
    if (flagged) out.Key("flag").Number(block->flag.value());
    EntryJson(block->data, codec, out);
    out.EndObject();
  }
  out.EndArray();
}

// Entries are known by their place; a "flag" is required, and allowed, only when the list's flag
// width is nonzero.
void IndexedFrom(const In& in, IndexedBlockList& list, Widths w, const Codec& codec, Ctx& ctx) {
  std::vector<In> items = in.Items();
  Limit(ctx, in, items.size(), MaxForWidth(w.count), "the number of entries");
  for (const In& item : items) {
    item.ExpectObject();
    auto block = std::make_unique<Block>();
    if (w.flag > 0) block->flag = item.Field("flag").Num(MaxForWidth(w.flag));
    block->data = EntryBytes(item, codec, w.flag > 0 ? "flag" : "");
    Limit(ctx, item, block->data.size(), MaxForWidth(w.len), "the entry's length in bytes");
    list.push_back(std::move(block));
  }
}

// Optional list fields: omitted from the dump when empty.
void PutKeyed(JsonOut& out, const char* key, const KeyedBlockList& list, KeyStyle style, const Codec& codec) {
  if (!list.empty()) KeyedJson(list, style, codec, out.Key(key));
}
void PutIndexed(JsonOut& out, const char* key, const IndexedBlockList& list, bool flagged, const Codec& codec) {
  if (!list.empty()) IndexedJson(list, flagged, codec, out.Key(key));
}

// ============================================================================
// Text blocks
// ============================================================================

constexpr Widths kTextListWidths{2, 3, 1};
// The text list alone has two-byte entry lengths; the block's other lists have one-byte lengths,
// and all have three-byte flags.
constexpr Widths kTextTextWidths{2, 3, 2};

void TextJson(const TextBlock& t, KeyStyle style, JsonOut& out, const Layout& pos_layout = kPosLayout) {
  out.BeginObject();
  PutKeyed(out, "position", t.position_list_, style, LayoutCodec(pos_layout));
  PutKeyed(out, "text", t.text_list_, style, Utf16Codec("text"));
  PutKeyed(out, "size", t.font_size_list_, style, LayoutCodec(kSizeLayout));
  PutKeyed(out, "font", t.font_name_list_, style, Utf16Codec("font"));
  PutKeyed(out, "color", t.font_color_list_, style, LayoutCodec(kColorLayout));
  PutKeyed(out, "bold", t.font_bold_list_, style, LayoutCodec(kBoldLayout));
  // Only blocks with an underline list write one, and TextFrom accepts "underline" only for those.
  if (const KeyedBlockList* underline = t.UnderlineList()) {
    PutKeyed(out, "underline", *underline, style, LayoutCodec(kUnderlineLayout));
  }
  out.EndObject();
}

void TextFrom(const In& in, TextBlock& t, Ctx& ctx, const Layout& pos_layout = kPosLayout) {
  if (t.HasUnderline()) {
    in.Allow({"position", "text", "size", "font", "color", "bold", "underline"});
  } else {
    in.Allow({"position", "text", "size", "font", "color", "bold"});
  }
  auto list = [&](const char* key, KeyedBlockList& target, Widths w, const Codec& codec) {
    if (auto field = in.Opt(key)) KeyedFrom(*field, target, w, codec, ctx);
  };
  list("position", t.position_list_, kTextListWidths, LayoutCodec(pos_layout));
  list("text", t.text_list_, kTextTextWidths, Utf16Codec("text"));
  list("size", t.font_size_list_, kTextListWidths, LayoutCodec(kSizeLayout));
  list("font", t.font_name_list_, kTextListWidths, Utf16Codec("font"));
  list("color", t.font_color_list_, kTextListWidths, LayoutCodec(kColorLayout));
  list("bold", t.font_bold_list_, kTextListWidths, LayoutCodec(kBoldLayout));
  if (KeyedBlockList* underline = t.UnderlineList()) {
    list("underline", *underline, kTextListWidths, LayoutCodec(kUnderlineLayout));
  }
}

// ============================================================================
// Needs
// ============================================================================

void DayJson(uint32_t day, JsonOut& out) {
  // Day 0 means no date and appears as null; a day with no ISO form appears as its number.
  if (day == 0) {
    out.Null();
  } else if (auto iso = DayToIso(day)) {
    out.String(*iso);
  } else {
    out.Number(day);
  }
}

uint32_t DayValue(const In& in) {
  if (in.v().is_null()) return 0;
  if (in.v().is_number()) return in.Num(0xFFFFFFFF);
  auto day = IsoToDay(in.Str());
  if (!day) in.Fail("expected a date as \"YYYY-MM-DD\", a day number or null");
  // A day of 0 would read back as null, so dates that map to 0 or earlier are refused.
  if (*day <= 0) in.Fail("dates before 1899-12-31 cannot be stored");
  return static_cast<uint32_t>(*day);
}

void DatesJson(uint8_t enable, uint32_t first, uint32_t last, JsonOut& out) {
  out.BeginObject();
  out.Key("enable").Number(enable);
  // The first and last days are written, and read back, only when enable is 1.
  if (enable == 1) {
    DayJson(first, out.Key("first"));
    DayJson(last, out.Key("last"));
  }
  out.EndObject();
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

// The names of the languages a need's mask admits; none for the mask 0,
// which restricts nothing.
std::vector<std::string> MaskLanguageNames(uint32_t mask) {
  std::vector<std::string> names;
  // Bit i admits language i: mask 5 gives the names of languages 0 and 2.
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if (mask & (1u << bit)) names.push_back(LanguageName(bit));
  }
  return names;
}

std::string TrialMeaning(uint32_t type) { return type == 1 ? "at least" : type == 2 ? "below" : "no threshold"; }

// A string or an array of strings as JSON text; none for any other value.
std::optional<std::string> StringsText(const JsonValue& v) {
  // Both forms become compact JSON text, compared as strings with the dump of the expected value.
  if (v.is_string()) return ordered_json(std::string(v.text())).dump();
  if (!v.is_array()) return std::nullopt;
  std::vector<std::string> items;
  for (const JsonMember& item : v) {
    if (!item.value.is_string()) return std::nullopt;
    items.emplace_back(item.value.text());
  }
  return ordered_json(items).dump();
}

// Members such as "names" and "meaning" repeat what the codes beside them
// say, for a reader. Build takes the codes; a repeat that says something
// else is refused, so that editing it never builds without effect.
void CheckRepeat(const In& parent, const char* key, const ordered_json& expected, const char* source) {
  const std::optional<In> given = parent.Opt(key);
  if (!given) return;
  const std::optional<std::string> text = StringsText(given->v());
  const std::string want = expected.dump();
  if (!text || given->v().is_array() != expected.is_array())
    given->Fail(std::string("expected ") + (expected.is_array() ? "an array of strings" : "a string") + ", found " +
                given->v().type_name());
  // Example: "names": ["x"] beside a mask whose names differ fails, quoting both and naming what
  // to change.
  if (*text != want) {
    given->Fail(*text + " does not agree with " + source + " (" + want + "); build reads only " + source + ": change " +
                source + ", or remove \"" + key + "\"");
  }
}

template <size_t N>
void AreaJson(const std::array<uint8_t, N>& area, bool licences, JsonOut& out) {
  out.BeginObject();
  // Codes run up to the first 0xFF, and everything after it must be 0xFF too. With four bytes, 03
  // 07 FF FF gives codes [3, 7]; 03 FF 07 FF cannot be shown as codes and is written as "raw".
  auto end = std::find(area.begin(), area.end(), 0xFF);
  if (end != area.end() && std::any_of(end, area.end(), [](uint8_t b) { return b != 0xFF; })) {
    out.Key("raw").PlainString(ToHex(area));
    out.EndObject();
    return;
  }
  out.Key("codes").BeginArray();
  for (auto it = area.begin(); it != end; ++it) out.Number(*it);
  out.EndArray();
  if (licences) {
    out.Key("names").BeginArray();
    for (auto it = area.begin(); it != end; ++it) out.String(LicenceName(*it));
    out.EndArray();
  }
  out.EndObject();
}

template <size_t N>
void AreaFrom(const In& in, std::array<uint8_t, N>& area, bool licences) {
  in.Allow(licences ? std::initializer_list<std::string_view>{"codes", "names", "raw"}
                    : std::initializer_list<std::string_view>{"codes", "raw"});
  if (auto raw = in.Opt("raw")) {
    if (in.Has("codes") || in.Has("names")) in.Fail("give either \"codes\" or \"raw\"");
    Bytes bytes = raw->Hex();
    if (bytes.size() != N) raw->Fail("expected " + std::to_string(N) + " bytes of hexadecimal");
    std::copy(bytes.begin(), bytes.end(), area.begin());
    return;
  }
  // Unused places get the 0xFF end marker, and each code stops at 254 so none reads as that
  // marker.
  area.fill(0xFF);
  const In codes_in = in.Field("codes");
  std::vector<In> codes = codes_in.Items();
  if (codes.size() > N) codes_in.Fail("at most " + std::to_string(N) + " codes fit");
  ordered_json names = ordered_json::array();
  for (size_t i = 0; i < codes.size(); ++i) {
    area[i] = static_cast<uint8_t>(codes[i].Num(254));
    names.push_back(LicenceName(area[i]));
  }
  // Names are always derived but checked only for licence areas, the only ones whose dump writes
  // them.
  if (licences) CheckRepeat(in, "names", names, "the \"codes\"");
}

constexpr Widths kNeedListWidths{Condition::kMarkList.count, Condition::kMarkList.flag, Condition::kMarkList.len};

struct NeedListName {
  const char* key;
  IndexedBlockList Condition::*list;
};
// Dump and read walk this one table, so the eight mark lists keep the same names and order both
// ways.
constexpr NeedListName kNeedLists[] = {{"check", &Condition::check_list_},
                                       {"days", &Condition::days_list_},
                                       {"pid", &Condition::process_id_list_},
                                       {"show_marks", &Condition::show_marks_},
                                       {"pid_marks", &Condition::process_id_marks_},
                                       {"click_marks", &Condition::click_marks_},
                                       {"delete_marks", &Condition::delete_marks_},
                                       {"close_marks", &Condition::tip_close_marks_}};

void NeedJson(const Condition& need, JsonOut& out) {
  out.BeginObject();
  DatesJson(need.window1_enabled_, need.window1_first_day_, need.window1_last_day_, out.Key("dates_en"));
  DatesJson(need.window2_enabled_, need.window2_first_day_, need.window2_last_day_, out.Key("dates_other"));
  out.Key("languages").BeginObject();
  out.Key("mask").Number(need.languages_);
  out.Key("names").BeginArray();
  for (const std::string& name : MaskLanguageNames(need.languages_)) out.String(name);
  out.EndArray();
  out.EndObject();
  AreaJson(need.versions_, false, out.Key("versions"));
  AreaJson(need.licences_, true, out.Key("licences"));
  AreaJson(need.users_, false, out.Key("users"));
  uint32_t days = 0, type = 0;
  // The trial days and type come from GetTrial and go back together through SetTrial.
  need.GetTrial(days, type);
  out.Key("trial").BeginObject();
  out.Key("days").Number(days);
  out.Key("type").Number(type);
  out.Key("meaning").String(TrialMeaning(type));
  out.EndObject();
  out.Key("full_screen").Number(need.full_screen_);
  out.Key("delay_time").Number(need.delay_time_);
  out.Key("zvx_promote").Number(need.zvx_promote_);
  out.Key("tip_pop_window").Number(need.tip_pop_window_);
  for (const NeedListName& l : kNeedLists) PutIndexed(out, l.key, need.*l.list, true, Utf8Codec("text"));
  out.EndObject();
}

// Every member is required except the four numbers and the mark lists.
void NeedFrom(const In& in, Condition& need, Ctx& ctx) {
  in.Allow({"dates_en", "dates_other", "languages", "versions", "licences", "users", "trial", "full_screen",
            "delay_time", "zvx_promote", "tip_pop_window", "check", "days", "pid", "show_marks", "pid_marks",
            "click_marks", "delete_marks", "close_marks"});
  DatesFrom(in.Field("dates_en"), need.window1_enabled_, need.window1_first_day_, need.window1_last_day_);
  DatesFrom(in.Field("dates_other"), need.window2_enabled_, need.window2_first_day_, need.window2_last_day_);
  In lang = in.Field("languages");
  lang.Allow({"mask", "names"});
  need.languages_ = lang.Field("mask").Num(0xFFFFFFFF);
  CheckRepeat(lang, "names", MaskLanguageNames(need.languages_), "the \"mask\"");
  AreaFrom(in.Field("versions"), need.versions_, false);
  AreaFrom(in.Field("licences"), need.licences_, true);
  AreaFrom(in.Field("users"), need.users_, false);
  In trial = in.Field("trial");
  trial.Allow({"days", "type", "meaning"});
  const uint32_t trial_type = trial.Field("type").Num(255);
  need.SetTrial(trial.Field("days").Num(0xFFFFFF), trial_type);
  CheckRepeat(trial, "meaning", TrialMeaning(trial_type), "the \"type\"");
  // The four numeric members are optional; an absent one reads as 0.
  auto number = [&](const char* key, uint64_t max) { return in.Opt(key) ? in.Field(key).Num(max) : 0u; };
  need.full_screen_ = number("full_screen", 0xFFFFFFFF);
  need.delay_time_ = number("delay_time", 0xFFFFFFFF);
  need.zvx_promote_ = static_cast<uint8_t>(number("zvx_promote", 255));
  need.tip_pop_window_ = static_cast<uint8_t>(number("tip_pop_window", 255));
  for (const NeedListName& l : kNeedLists) {
    if (auto list = in.Opt(l.key)) IndexedFrom(*list, need.*l.list, kNeedListWidths, Utf8Codec("text"), ctx);
  }
}

// ============================================================================
// PM windows
// ============================================================================

constexpr Widths kWindowWidths{2, 4, 1};

// {"present": flag, ...}: the section's members follow when `present` is 1.
bool OpenSection(const char* key, uint8_t present, JsonOut& out) {
  // The object stays open either way; the caller closes it after writing the section's members, if
  // any.
  out.Key(key).BeginObject();
  out.Key("present").Number(present);
  return present == 1;
}

// The background list is always written; each optional section writes its presence byte and, only
// when it is 1, its contents.
void PmWindowJson(const PmWindow& w, JsonOut& out) {
  out.BeginObject();
  KeyedJson(w.background_image_list_, KeyStyle::kFour, LayoutCodec(kImageLayout), out.Key("background"));
  if (OpenSection("button", w.has_button_, out)) {
    KeyedJson(w.button_image_list_, KeyStyle::kFour, LayoutCodec(kImages3Layout), out.Key("images"));
    TextJson(w.button_text_, KeyStyle::kThree, out.Key("caption"));
    PutKeyed(out, "download_numbers", w.download_numbers_, KeyStyle::kFour, kHexCodec);
  }
  out.EndObject();
  if (OpenSection("purchase", w.has_purchase_, out)) TextJson(w.purchase_text_, KeyStyle::kThree, out.Key("caption"));
  out.EndObject();
  if (OpenSection("close", w.has_close_, out)) {
    KeyedJson(w.close_image_list_, KeyStyle::kFour, LayoutCodec(kImages3Layout), out.Key("images"));
    KeyedJson(w.close_position_list_, KeyStyle::kFour, LayoutCodec(kClsPosLayout), out.Key("position"));
    PutKeyed(out, "hints", w.close_hint_list_, KeyStyle::kFour, kHexCodec);
  }
  out.EndObject();
  if (OpenSection("close_caption", w.has_close_text_, out)) TextJson(w.close_text_, KeyStyle::kThree, out.Key("caption"));
  out.EndObject();
  if (OpenSection("title", w.has_title_, out)) TextJson(w.title_text_, KeyStyle::kThree, out.Key("text"));
  out.EndObject();
  out.Key("custom_texts").BeginArray();
  for (const auto& group : w.custom_texts_) {
    out.BeginObject();
    out.Key("key").String(KeyText(group->flag, 4));
    out.Key("items").BeginArray();
    for (const auto& item : group->value) TextJson(*item, KeyStyle::kPlain, out);
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
  out.Key("icons").BeginArray();
  for (const auto& group : w.icons_.icon_list_) {
    out.BeginObject();
    out.Key("key").String(KeyText(group->flag, 4));
    IndexedJson(group->value, false, LayoutCodec(kIconLayout), out.Key("items"));
    out.EndObject();
  }
  out.EndArray();
  TextJson(w.extra_content_, KeyStyle::kThree, out.Key("extra"), kExtraPosLayout);
  out.Key("timers").BeginArray();
  for (const auto& group : w.timers_) {
    out.BeginObject();
    out.Key("key").String(KeyText(group->flag, 4));
    out.Key("items").BeginArray();
    for (const auto& timer : group->value) {
      out.BeginObject();
      out.Key("type").Number(static_cast<uint8_t>(timer->type_));
      out.Key("on_close").Number(static_cast<uint8_t>(timer->close_code_));
      out.Key("time").Number(static_cast<uint16_t>(timer->number_));
      out.Key("positions").BeginObject();
      LayoutJson(timer->positions_, kTimerExtraLayout, out);
      out.EndObject();
      TextJson(timer->font_, KeyStyle::kThree, out.Key("font"));
      out.Key("font_key").Number(static_cast<uint32_t>(timer->font_flag_));
      out.EndObject();
    }
    out.EndArray();
    out.EndObject();
  }
  out.EndArray();
  if (OpenSection("turntable", w.has_turntable_, out)) {
    KeyedJson(w.turn_order_list_, KeyStyle::kFour, kHexCodec, out.Key("order"));
    KeyedJson(w.turntable_list_, KeyStyle::kFour, kHexCodec, out.Key("items"));
    KeyedJson(w.turntable_pos_list_, KeyStyle::kFour, kHexCodec, out.Key("positions"));
    KeyedJson(w.background_animation_list_, KeyStyle::kFour, kHexCodec, out.Key("animation"));
  }
  out.EndObject();
  out.EndObject();
}

// A presence byte and, when it is 1, the fields of its section.
uint8_t Present(const In& in, std::initializer_list<std::string_view> fields) {
  // A value other than 1 allows only "present" itself, and the caller then reads nothing more of
  // the section.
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
  // Each element is {"key", "items"} with a four-part key; more than 65535 keys or 255 items under
  // one key are recorded as limit issues.
  std::vector<In> keys = in.Items();
  Limit(ctx, in, keys.size(), 65535, "the number of keys");
  for (const In& key : keys) {
    key.Allow({"key", "items"});
    auto group = std::make_unique<FlagGroup<std::vector<std::unique_ptr<Item>>>>(KeyValue(key.Field("key"), 4));
    const In items_in = key.Field("items");
    std::vector<In> items = items_in.Items();
    Limit(ctx, items_in, items.size(), 255, "the number of items under one key");
    for (const In& item : items) group->value.push_back(read(item));
    groups.Append(std::move(group));
  }
}

void PmWindowFrom(const In& in, PmWindow& w, Ctx& ctx) {
  in.Allow({"background", "button", "purchase", "close", "close_caption", "title", "custom_texts", "icons", "extra",
            "timers", "turntable"});
  auto keyed = [&](const In& parent, const char* key, KeyedBlockList& list, const Codec& codec, Widths widths) {
    if (auto field = parent.Opt(key)) KeyedFrom(*field, list, widths, codec, ctx);
  };
  keyed(in, "background", w.background_image_list_, LayoutCodec(kImageLayout), kWindowWidths);
  In button = in.Field("button");
  // The byte is stored as given, then tested: any value but 1 is kept but reads no members.
  if ((w.has_button_ = Present(button, {"present", "images", "caption", "download_numbers"})) == 1) {
    keyed(button, "images", w.button_image_list_, LayoutCodec(kImages3Layout), kWindowWidths);
    if (auto caption = button.Opt("caption")) TextFrom(*caption, w.button_text_, ctx);
    keyed(button, "download_numbers", w.download_numbers_, kHexCodec, kWindowWidths);
  }
  In buy = in.Field("purchase");
  if ((w.has_purchase_ = Present(buy, {"present", "caption"})) == 1) {
    if (auto caption = buy.Opt("caption")) TextFrom(*caption, w.purchase_text_, ctx);
  }
  In close = in.Field("close");
  if ((w.has_close_ = Present(close, {"present", "images", "position", "hints"})) == 1) {
    keyed(close, "images", w.close_image_list_, LayoutCodec(kImages3Layout), kWindowWidths);
    keyed(close, "position", w.close_position_list_, LayoutCodec(kClsPosLayout), kWindowWidths);
    // Close hints have two-byte entry lengths, unlike the other window lists.
    keyed(close, "hints", w.close_hint_list_, kHexCodec, Widths{2, 4, 2});
  }
  In close_caption = in.Field("close_caption");
  if ((w.has_close_text_ = Present(close_caption, {"present", "caption"})) == 1) {
    if (auto caption = close_caption.Opt("caption")) TextFrom(*caption, w.close_text_, ctx);
  }
  In title = in.Field("title");
  if ((w.has_title_ = Present(title, {"present", "text"})) == 1) {
    if (auto text = title.Opt("text")) TextFrom(*text, w.title_text_, ctx);
  }
  if (auto custom = in.Opt("custom_texts")) {
    GroupsFrom<TextBlock>(*custom, w.custom_texts_, ctx, [&](const In& item) {
      auto text = std::make_unique<TextBlock>(false);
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
      // Icon items carry no flag (width 0) and have two-byte lengths.
      IndexedFrom(key.Field("items"), group->value, Widths{2, 0, 2}, LayoutCodec(kIconLayout), ctx);
      w.icons_.icon_list_.Append(std::move(group));
    }
  }
  if (auto extra = in.Opt("extra")) TextFrom(*extra, w.extra_content_, ctx, kExtraPosLayout);
  if (auto timers = in.Opt("timers")) {
    GroupsFrom<Timer>(*timers, w.timers_, ctx, [&](const In& item) {
      item.Allow({"type", "on_close", "time", "positions", "font", "font_key"});
      auto timer = std::make_unique<Timer>();
      timer->type_ = static_cast<int32_t>(item.Field("type").Num(255));
      timer->close_code_ = static_cast<int32_t>(item.Field("on_close").Num(255));
      timer->number_ = static_cast<int32_t>(item.Field("time").Num(65535));
      In positions = item.Field("positions");
      // Every timer position field is required and no other member is allowed.
      positions.AllowIf([](std::string_view key) { return HasField(kTimerExtraLayout, key); });
      Bytes extra = LayoutBytes(positions, kTimerExtraLayout);
      std::copy(extra.begin(), extra.end(), timer->positions_.begin());
      if (auto font = item.Opt("font")) TextFrom(*font, timer->font_, ctx);
      timer->font_flag_ = static_cast<int32_t>(item.Field("font_key").Num(0xFFFFFFFF));
      return timer;
    });
  }
  In turntable = in.Field("turntable");
  if ((w.has_turntable_ = Present(turntable, {"present", "order", "items", "positions", "animation"})) == 1) {
    keyed(turntable, "order", w.turn_order_list_, kHexCodec, kWindowWidths);
    keyed(turntable, "items", w.turntable_list_, kHexCodec, kWindowWidths);
    keyed(turntable, "positions", w.turntable_pos_list_, kHexCodec, kWindowWidths);
    keyed(turntable, "animation", w.background_animation_list_, kHexCodec, kWindowWidths);
  }
}

// ============================================================================
// HD windows
// ============================================================================

constexpr uint32_t kIconSlotPosition = 2;

// Button texts are UTF-16 text at position 2, the icon, and banner layouts at any other position,
// so the node's position decides how its entries are read and written.
Codec ButtonTextCodec(uint32_t position) {
  return position == kIconSlotPosition ? Utf16Codec("text") : LayoutCodec(kBannerLayout);
}

void FontListJson(const HdWindow::FontList& list, JsonOut& out) {
  out.BeginArray();
  for (const auto& group : list) {
    out.BeginObject();
    out.Key("key").String(KeyText(group->flag, 4));
    TextJson(group->value, KeyStyle::kPlain, out.Key("font"));
    out.EndObject();
  }
  out.EndArray();
}

void FontListFrom(const In& in, HdWindow::FontList& list, Ctx& ctx) {
  std::vector<In> items = in.Items();
  Limit(ctx, in, items.size(), 255, "the number of font blocks");
  for (const In& item : items) {
    item.Allow({"key", "font"});
    auto group = std::make_unique<FlagGroup<TextBlock>>(KeyValue(item.Field("key"), 4), false);
    TextFrom(item.Field("font"), group->value, ctx);
    list.Append(std::move(group));
  }
}

// Every list and font of an HD window is written, empty or not; `position` picks the button text
// codec.
void HdWindowJson(const HdWindow& w, uint32_t position, JsonOut& out) {
  out.BeginObject();
  KeyedJson(w.background_image_list_, KeyStyle::kFour, LayoutCodec(kHdBgLayout), out.Key("background"));
  KeyedJson(w.button_image_list_, KeyStyle::kFour, LayoutCodec(kImages3Layout), out.Key("button_images"));
  KeyedJson(w.title_text_list_, KeyStyle::kFour, Utf16Codec("text"), out.Key("titles"));
  KeyedJson(w.description_text_list_, KeyStyle::kFour, Utf16Codec("text"), out.Key("descriptions"));
  KeyedJson(w.button_text_list_, KeyStyle::kFour, ButtonTextCodec(position), out.Key("button_texts"));
  FontListJson(w.title_font_list_, out.Key("title_fonts"));
  FontListJson(w.description_font_list_, out.Key("description_fonts"));
  TextJson(w.button_font_, KeyStyle::kThree, out.Key("button_font"));
  TextJson(w.entry_font_, KeyStyle::kThree, out.Key("enter_font"));
  KeyedJson(w.banner_type_, KeyStyle::kFour, LayoutCodec(kBannerTypeLayout), out.Key("banner_type"));
  KeyedJson(w.button_close_image_list_, KeyStyle::kFour, LayoutCodec(kImages3Layout), out.Key("close_images"));
  TextJson(w.button_close_font_, KeyStyle::kThree, out.Key("close_font"));
  KeyedJson(w.description_close_text_list_, KeyStyle::kFour, Utf16Codec("text"), out.Key("close_descriptions"));
  TextJson(w.description_close_font_, KeyStyle::kThree, out.Key("close_description_font"));
  out.EndObject();
}

void HdWindowFrom(const In& in, HdWindow& w, uint32_t position, Ctx& ctx) {
  in.Allow({"background", "button_images", "titles", "descriptions", "button_texts", "title_fonts", "description_fonts",
            "button_font", "enter_font", "banner_type", "close_images", "close_font", "close_descriptions",
            "close_description_font"});
  auto keyed = [&](const char* key, KeyedBlockList& list, const Codec& codec, int len) {
    if (auto field = in.Opt(key)) KeyedFrom(*field, list, Widths{2, 4, len}, codec, ctx);
  };
  auto text = [&](const char* key, TextBlock& block) {
    if (auto field = in.Opt(key)) TextFrom(*field, block, ctx);
  };
  keyed("background", w.background_image_list_, LayoutCodec(kHdBgLayout), 1);
  keyed("button_images", w.button_image_list_, LayoutCodec(kImages3Layout), 1);
  keyed("titles", w.title_text_list_, Utf16Codec("text"), 2);
  keyed("descriptions", w.description_text_list_, Utf16Codec("text"), 2);
  // A failure inside the button texts gets the position rule appended to its message.
  try {
    keyed("button_texts", w.button_text_list_, ButtonTextCodec(position), 2);
  } catch (const JsonError& e) {
    // Most often a node moved between the icon and a banner position.
    throw JsonError(std::string(e.what()) + " (the entries of \"button_texts\" depend on the node's position: " +
                    "{\"key\", \"text\"} at position 2, the icon; the banner layout {\"key\", \"left_s\", ...} " +
                    "at 3 and 8; this node is at position " + std::to_string(position) + ")");
  }
  if (auto fonts = in.Opt("title_fonts")) FontListFrom(*fonts, w.title_font_list_, ctx);
  if (auto fonts = in.Opt("description_fonts")) FontListFrom(*fonts, w.description_font_list_, ctx);
  text("button_font", w.button_font_);
  text("enter_font", w.entry_font_);
  keyed("banner_type", w.banner_type_, LayoutCodec(kBannerTypeLayout), 1);
  keyed("close_images", w.button_close_image_list_, LayoutCodec(kImages3Layout), 1);
  text("close_font", w.button_close_font_);
  keyed("close_descriptions", w.description_close_text_list_, Utf16Codec("text"), 2);
  text("close_description_font", w.description_close_font_);
}

// ============================================================================
// Nodes
// ============================================================================

// The members every node has, after its position, round and number.
template <class Node>
void CommonNodeJson(const Node& node, JsonOut& out) {
  out.Key("needs").BeginArray();
  for (const auto& need : node.conditions_) NeedJson(*need, out);
  out.EndArray();
  out.Key("url").BeginObject();
  KeyedJson(node.url_.UrlList(), KeyStyle::kThree, Utf8Codec("url"), out.Key("urls"));
  IndexedJson(node.url_.TypeList(), false, Utf8Codec("words"), out.Key("types"));
  out.EndObject();
  KeyedJson(node.stat_.StatList(), KeyStyle::kThree, Utf8Codec("text"), out.Key("stats"));
}

template <class Node>
void NodeTailJson(const Node& node, JsonOut& out, bool hd) {
  out.Key("numbers").BeginArray();
  for (size_t i = 0; i < node.numbers_.size(); ++i) {
    const Block& block = *node.numbers_[i];
    out.BeginObject();
    out.Key("flag").Number(block.flag.value());
    // In an HD node block 0 is the display limit: the flag is the limit, the
    // text names the counter.
    EntryJson(block.data, hd && i == HdNode::kTotalLimitNums ? Utf8Codec("text") : kHexCodec, out);
    out.EndObject();
  }
  out.EndArray();
  out.Key("note");
  // A node without a note block is written with an empty note.
  if (node.note_) {
    Utf16Json(node.note_->data, out);
  } else {
    out.String("");
  }
}

template <class Node>
void NodeHeadJson(const Node& node, JsonOut& out) {
  out.Key("position").Number(node.Pos());
  out.Key("round").Number(node.Round());
  out.Key("number").Number(node.Num());
}

void PmNodeJson(const PmNode& node, JsonOut& out) {
  out.BeginObject();
  NodeHeadJson(node, out);
  CommonNodeJson(node, out);
  PmWindowJson(node.window_, out.Key("window"));
  NodeTailJson(node, out, false);
  out.EndObject();
}

void HdNodeJson(const HdNode& node, JsonOut& out) {
  out.BeginObject();
  NodeHeadJson(node, out);
  out.Key("close_type").Number(node.close_type_);
  CommonNodeJson(node, out);
  HdWindowJson(node.window_, node.position_, out.Key("window"));
  NodeTailJson(node, out, true);
  out.EndObject();
}

// PM and HD nodes share this reader; HD nodes also allow "close_type", which the caller reads.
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
  // Position, round and number are each limited to one byte of the node's flag.
  node.SetFlag(MakeFlag(position, round, number));
  if (auto needs = in.Opt("needs")) {
    std::vector<In> items = needs->Items();
    Limit(ctx, *needs, items.size(), 255, "the number of needs");
    for (const In& item : items) NeedFrom(item, *node.GetNeed(static_cast<int64_t>(node.conditions_.size()), true), ctx);
  }
  if (auto url = in.Opt("url")) {
    url->Allow({"urls", "types"});
    if (auto urls = url->Opt("urls")) {
      KeyedFrom(*urls, node.url_.UrlList(),
                Widths{UrlBlock::kUrlList.count, UrlBlock::kUrlList.flag, UrlBlock::kUrlList.len}, Utf8Codec("url"), ctx);
    }
    if (auto types = url->Opt("types")) {
      IndexedFrom(*types, node.url_.TypeList(),
                  Widths{UrlBlock::kTypeList.count, UrlBlock::kTypeList.flag, UrlBlock::kTypeList.len}, Utf8Codec("words"),
                  ctx);
    }
  }
  if (auto stats = in.Opt("stats")) {
    KeyedFrom(*stats, node.stat_.StatList(),
              Widths{StatBlock::kStatList.count, StatBlock::kStatList.flag, StatBlock::kStatList.len}, Utf8Codec("text"),
              ctx);
  }
  if (auto numbers = in.Opt("numbers")) {
    std::vector<In> items = numbers->Items();
    Limit(ctx, *numbers, items.size(), 255, "the number of number blocks");
    for (const In& item : items) {
      item.ExpectObject();
      auto block = std::make_unique<Block>();
      block->flag = item.Field("flag").Num(255);
      // An entry with "text" is read as UTF-8 text and any other as hex, as NodeTailJson writes HD
      // block 0 and the rest.
      block->data = EntryBytes(item, item.Has("text") ? Utf8Codec("text") : kHexCodec, "flag");
      Limit(ctx, item, block->data.size(), 65535, "the entry's length in bytes");
      node.numbers_.push_back(std::move(block));
    }
  }
  // Every node read from JSON has a note block: an absent "note" leaves it with no bytes, which
  // the dump writes back as "".
  node.note_ = std::make_unique<Block>();
  if (auto note = in.Opt("note")) {
    node.note_->data = TextBytes(*note, true);
    Limit(ctx, *note, node.note_->data.size(), 65535, "the note's length in bytes");
  }
}

// ============================================================================
// Images
// ============================================================================

bool IsSafeFileName(const std::string& name) {
  // Accepts only a single name of at most 200 bytes, with no control characters, no path
  // separators or other characters Windows refuses in names, and no trailing dot or space.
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
  // Taken names are compared with ASCII letters lowered.
  if (!IsSafeFileName(name) || taken.contains(LowerAscii(name))) {
    std::string extension = ".bin";
    const size_t dot = stored.rfind('.');
    // A short extension, up to five characters after the dot, is kept. Example: image 3 stored as
    // "a/b.png" becomes "image-3.png", stored as "x" becomes "image-3.bin", and "LOGO.png" after
    // "logo.png" is renamed too.
    if (dot != std::string::npos && stored.size() - dot <= 6 && IsSafeFileName(stored.substr(dot + 1))) {
      extension = stored.substr(dot);
    }
    name = "image-" + std::to_string(index) + extension;
  }
  taken.insert(LowerAscii(name));
  return name;
}

// The dump waits for the writer before returning, so these views into the document stay valid
// while files are written.
struct ImageFile {
  fs::path target;
  std::span<const uint8_t> bytes;  // a view of the document's bytes
};

// Brings image files up to date on a thread of its own while the JSON is
// written, and on the writing thread too once the JSON is done: leaves a
// file that already holds its image's bytes alone (a replaced file costs a
// flush on some file systems, and an unchanged one keeps its time) and
// writes the others. Taking no new file once one has failed.
class ImageFileWriter {
 public:
  // The second thread starts here and begins taking files at once, while the JSON goes on being
  // written.
  explicit ImageFileWriter(std::vector<ImageFile> files)
      : files_(std::move(files)), errors_(files_.size()), thread_([this] { Work(); }) {}

  // Takes files too until none is left, then waits for the other thread;
  // throws std::runtime_error naming the failure of the first file (in
  // image order) that failed.
  void Finish() {
    // The calling thread joins in, so the join then waits only for files the other thread has
    // already taken.
    Work();
    if (thread_.joinable()) thread_.join();
    // errors_ is read only after the join, so each thread's writes are visible; the first
    // non-empty entry by index is thrown.
    for (const std::string& error : errors_) {
      if (!error.empty()) throw std::runtime_error(error);
    }
  }

 private:
  void Work() noexcept {
    Bytes scratch;
    // next_ gives each index to exactly one thread; once any write fails, no thread starts a new
    // file, though files already taken finish.
    for (size_t i = next_++; i < files_.size() && !failed_; i = next_++) {
      try {
        const ImageFile& file = files_[i];
        // A file already holding exactly these bytes is left untouched; `scratch` is reused for
        // reading existing files.
        if (!FileHolds(file.target, file.bytes, scratch) && !WriteFileAtomically(file.target, file.bytes, errors_[i])) {
          errors_[i] = file.target.string() + ": " + errors_[i];
          failed_ = true;
        }
      } catch (const std::exception& e) {
        errors_[i] = e.what();
        failed_ = true;
      }
    }
  }

  std::vector<ImageFile> files_;
  std::vector<std::string> errors_;  // per file, set by the one thread that took it
  std::atomic<size_t> next_ = 0;     // the next file to take
  std::atomic<bool> failed_ = false;
  // Declared last, so also destroyed first: a std::jthread joins when destroyed, so if the dump
  // throws before Finish the thread is done with its files before files_ and errors_ go.
  std::jthread thread_;  // last: starts once the members above are made
};

// True when `md5` has the form of the digest text the library stores (32
// lower-case hexadecimal digits). The dump decides by form alone: hashing
// every image would cost many times the read of the file.
bool LooksLikeDigest(std::span<const uint8_t> md5) {
  // Example: 32 characters from 0-9 and a-f pass; upper-case digits or 16 raw digest bytes do not.
  return md5.size() == 32 && std::all_of(md5.begin(), md5.end(), [](uint8_t c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Writes the image list; with an image folder, adds each image's file to
// `files` instead of its bytes.
void ImagesJson(const ImageStore& store, const DumpOptions& options, JsonOut& out, std::vector<ImageFile>& files) {
  out.BeginArray();
  std::unordered_set<std::string> taken;
  const auto& images = store.ImageList();
  fs::path folder;
  if (options.images_dir) {
    std::error_code ec;
    // The "file" member is relative to the JSON's folder when such a path can be formed, else
    // absolute.
    folder = fs::relative(*options.images_dir, options.json_dir, ec);
    if (ec || folder.empty()) folder = fs::absolute(*options.images_dir);
  }
  for (size_t i = 0; i < images.size(); ++i) {
    const Image& image = *images[i];
    std::span<const uint8_t> all = image.data;
    // An image's data holds the image bytes, then the digest text, then the UTF-16LE name, with
    // ldata, lmd5 and lname as the three lengths.
    std::span<const uint8_t> bytes = all.subspan(0, image.ldata);
    out.BeginObject();
    out.Key("index").Number(i);
    out.Key("flag").Number(image.flag);
    const std::span<const uint8_t> name_bytes = all.subspan(image.ldata + image.lmd5, image.lname);
    const std::optional<std::string> name = Utf16Text(name_bytes);
    // File names are chosen in image order, each checked against the names already taken.
    const std::string file = options.images_dir ? ImageFileName(name.value_or(""), i, taken) : std::string();
    // Build takes the name from the image file's name and the digest from
    // its bytes: the name is written only where it says something else; the
    // digest always beside the bytes themselves, and beside an image file
    // only where it is no digest at all (a replaced file gets its own).
    if (!name) {
      HexObject(name_bytes, out.Key("name"));
    } else if (!options.images_dir || *name != file) {
      out.Key("name").String(*name);
    }
    const std::span<const uint8_t> md5 = all.subspan(image.ldata, image.lmd5);
    if (!options.images_dir || !LooksLikeDigest(md5)) Utf8Json(md5, out.Key("md5"));
    if (options.images_dir) {
      // The file gets only the image bytes; its name comes from ImageFileName and its folder from
      // images_dir.
      files.push_back({*options.images_dir / PathFromUtf8(file), bytes});
      out.Key("file").String(Utf8FromPath(folder / PathFromUtf8(file)));
    } else {
      out.Key("data").PlainString(ToBase64(bytes));
    }
    out.EndObject();
  }
  out.EndArray();
}

// The image file's bytes, read or decoded into `buffer`, which is reused
// from image to image.
std::span<const uint8_t> ImageData(const In& item, const Ctx& ctx, Bytes& buffer, std::string& file_name) {
  // Base64 "data" and a "file" are alternatives; with data no file name is known, so an image
  // without "name" gets an empty name.
  if (auto data = item.Opt("data")) {
    if (item.Has("file")) item.Fail("give either \"file\" or \"data\"");
    auto decoded = FromBase64(data->Str());
    if (!decoded) data->Fail("expected base64 text");
    buffer = std::move(*decoded);
    return buffer;
  }
  In file = item.Field("file");
  // Taken relative to the JSON's own folder, whatever the working folder is.
  const fs::path path = ctx.base_dir / PathFromUtf8(file.Str());
  std::string error;
  if (!ReadFileInto(path, buffer, error)) file.Fail("cannot read image file " + path.string() + ": " + error);
  // Only the last component of the given path becomes the stored name.
  file_name = Utf8FromPath(PathFromUtf8(file.Str()).filename());
  return buffer;
}

void ImagesFrom(const In& in, ImageStore& store, Ctx& ctx) {
  std::vector<In> items = in.Items();
  Limit(ctx, in, items.size(), ImageStore::kMaxImages, "the number of images");
  // Each file is read into one reused buffer, then copied once, with its
  // digest text and name, into the bytes the image keeps.
  Bytes buffer;
  for (size_t index = 0; index < items.size(); ++index) {
    const In& item = items[index];
    item.Allow({"index", "flag", "name", "md5", "file", "data"});
    // "index" is optional; when given it must equal the image's place in the array, which alone
    // numbers the images.
    if (auto given = item.Opt("index"); given && given->Num(0xFFFFFFFF) != index) {
      given->Fail(std::to_string(given->Num(0xFFFFFFFF)) + " is not the image's place in the array (" +
                  std::to_string(index) + "); build numbers images by their place: move the image, or remove " +
                  "\"index\"");
    }
    std::string file_name;
    const std::span<const uint8_t> bytes = ImageData(item, ctx, buffer, file_name);
    Bytes md5;
    // Without "md5" the digest text of the bytes is computed; a given "md5" is stored as it is,
    // even if it does not match.
    if (auto field = item.Opt("md5")) {
      md5 = TextBytes(*field, false);
    } else {
      std::string digest = DigestText(bytes);
      md5.assign(digest.begin(), digest.end());
    }
    Bytes name;
    if (auto field = item.Opt("name")) {
      name = TextBytes(*field, true);
    } else {
      std::string utf16 = StringToUtf16Le(Utf8ToUtf16(file_name));
      name.assign(utf16.begin(), utf16.end());
    }
    auto image = std::make_unique<Image>();
    // The flag defaults to 0.
    image->flag = item.Opt("flag") ? item.Field("flag").Num(0xFFFFFFFF) : 0;
    image->ldata = static_cast<uint32_t>(bytes.size());
    image->lmd5 = static_cast<uint32_t>(md5.size());
    image->lname = static_cast<uint32_t>(name.size());
    // One allocation holds bytes, digest and name in the order ImagesJson splits them; the copy is
    // made before the reused buffer takes the next image.
    image->data = BlockBytes(bytes.size() + md5.size() + name.size(), 0);
    uint8_t* at = image->data.mutable_data();
    for (std::span<const uint8_t> part : {bytes, std::span<const uint8_t>(md5), std::span<const uint8_t>(name)}) {
      if (!part.empty()) std::memcpy(at, part.data(), part.size());
      at += part.size();
    }
    store.Add(std::move(image));
  }
}

// ============================================================================
// Frame
// ============================================================================

template <size_t N>
void MarkerJson(const std::array<uint8_t, N>& marker, JsonOut& out) {
  Utf8Json(marker, out);
}

template <size_t N>
void MarkerFrom(const In& in, std::array<uint8_t, N>& marker) {
  // A marker is UTF-8 text or {"hex": ...} and must be exactly N bytes.
  Bytes bytes = TextBytes(in, false);
  if (bytes.size() != N) in.Fail("a marker is exactly " + std::to_string(N) + " bytes");
  std::copy(bytes.begin(), bytes.end(), marker.begin());
}

void DocumentJson(Document& doc, const DumpOptions& options, JsonOut& out) {
  const Config& config = *doc.config;
  const Frame& frame = doc.frame;
  out.BeginObject();
  out.Key("upt").Number(kJsonLayoutVersion);
  if (frame.header) {
    const HeaderFill& h = *frame.header;
    out.Key("header").BeginObject();
    out.Key("num1").Number(h.num1);
    out.Key("add1").Number(h.add1);
    out.Key("num2").Number(h.num2);
    out.Key("add2").Number(h.add2);
    out.Key("num3").Number(h.num3);
    if (frame.num4) out.Key("num4").Number(*frame.num4);
    out.EndObject();
  }
  MarkerJson(frame.marker, out.Key("marker"));
  // Derived from the marker and written for a reader; the read checks it against the marker.
  out.Key("revision").String(frame.EarlierRevision() ? "earlier" : "current");
  std::vector<ImageFile> image_files;
  ImagesJson(config.DataImgs(), options, out.Key("images"), image_files);
  std::optional<ImageFileWriter> image_writer;
  // The writer starts once the image list is written, so image files are written while the nodes
  // are dumped.
  if (!image_files.empty()) image_writer.emplace(std::move(image_files));
  out.Key("pm_nodes").BeginArray();
  for (const auto& node : config.DataNode()) PmNodeJson(*node, out);
  out.EndArray();
  IndexedJson(config.RunList(), true, kHexCodec, out.Key("run_list"));
  out.Key("hd_section");
  if (frame.hd) {
    const HdSection& hd = config.HdPromData();
    out.BeginObject();
    MarkerJson(frame.hd->marker, out.Key("marker"));
    out.Key("reserve").PlainString(ToHex(hd.reserved_));
    out.Key("data_id").Number(frame.hd->data_id);
    if (frame.hd->next_pos) out.Key("next_pos").Number(*frame.hd->next_pos);
    out.Key("nodes").BeginArray();
    for (const auto& node : hd.DataNode()) HdNodeJson(*node, out);
    out.EndArray();
    out.EndObject();
  } else {
    // A frame without an HD section writes null, which the read keeps as no section.
    out.Null();
  }
  if (!frame.trailing.empty()) out.Key("trailing").PlainString(ToHex(frame.trailing));
  if (doc.damage) {
    out.Key("damage").BeginObject();
    out.Key("offset").Number(doc.damage->offset);
    out.Key("where").String(doc.damage->where);
    out.Key("problem").String(doc.damage->problem);
    out.EndObject();
  }
  out.EndObject();
  // Runs after the whole JSON has been emitted, and throws if any image file failed.
  if (image_writer) image_writer->Finish();
}

}  // namespace

// Gives the value as a tree; WriteDocumentJson gives the same value as text.
ordered_json DocumentToJson(Document& doc, const DumpOptions& options) {
  TreeOut out;
  DocumentJson(doc, options, out);
  return out.Take();
}

void WriteDocumentJson(Document& doc, const DumpOptions& options, const std::function<void(std::string_view)>& sink) {
  TextOut out(sink);
  DocumentJson(doc, options, out);
  // Hands on the last piece, which TextOut holds until then.
  out.Finish();
}

void AppendDocumentJson(Document& doc, const DumpOptions& options, std::string& text) {
  WriteDocumentJson(doc, options, [&text](std::string_view piece) { text.append(piece); });
}

Document DocumentFromJson(std::string_view text, const fs::path& base_dir, std::vector<LimitIssue>& limits) {
  // The whole text is parsed first; every failure below throws JsonError with the path of the
  // value at fault.
  const JsonTree tree(text);
  const In in(tree.root());
  in.Allow({"$schema", "upt", "header", "marker", "revision", "images", "pm_nodes", "run_list", "hd_section",
            "trailing", "damage"});
  // For editors: names the schema the file follows.
  if (auto schema = in.Opt("$schema")) schema->Str();
  if (in.Has("damage")) {
    // A dump of a damaged binary records where reading stopped; building from it is refused while
    // that member is there.
    in.Field("damage").Fail("the dump is of a damaged file; remove this field to build what was read");
  }
  // An absent "upt" is accepted; a present one must equal kJsonLayoutVersion.
  if (auto version = in.Opt("upt"); version && version->Num(0xFFFFFFFF) != kJsonLayoutVersion) {
    version->Fail("this upt reads layout version " + std::to_string(kJsonLayoutVersion));
  }
  Ctx ctx{&limits, base_dir};
  Document doc;
  doc.config = std::make_unique<Config>();
  Config& config = *doc.config;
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
  // The marker is read before the nodes because it decides the revision, and an earlier revision
  // allows no timers in PM windows.
  if (auto marker = in.Opt("marker")) MarkerFrom(*marker, frame.marker);
  // A "revision" member, if given, must agree with the marker just read.
  CheckRepeat(in, "revision", frame.EarlierRevision() ? "earlier" : "current", "the \"marker\"");
  if (auto images = in.Opt("images")) ImagesFrom(*images, config.DataImgs(), ctx);
  if (auto nodes = in.Opt("pm_nodes")) {
    std::vector<In> items = nodes->Items();
    Limit(ctx, *nodes, items.size(), 255, "the number of PM nodes");
    for (const In& item : items) {
      auto node = std::make_unique<PmNode>();
      NodeFrom(item, *node, ctx, false);
      PmWindowFrom(item.Field("window"), node->window_, ctx);
      if (frame.EarlierRevision() && !node->window_.timers_.empty()) {
        const In window = item.Field("window");
        window.Field("timers").Fail(
            "windows of an earlier-revision file (marker other than the current one) hold no timers");
      }
      config.DataNode().Append(std::move(node));
    }
  }
  if (auto run = in.Opt("run_list")) {
    IndexedFrom(*run, config.RunList(),
                Widths{Config::kRunList.count, Config::kRunList.flag, Config::kRunList.len},
                kHexCodec, ctx);
  }
  std::optional<In> hd_in = in.Opt("hd_section");
  // Three cases: an absent "hd_section" gives a section with the standard marker and no nodes,
  // null gives no section, and an object is read starting from the standard marker.
  if (hd_in && !hd_in->v().is_null()) {
    hd_in->Allow({"marker", "reserve", "data_id", "next_pos", "nodes"});
    HdFrame hd;
    std::copy(kHdSectionMarker.begin(), kHdSectionMarker.end(), hd.marker.begin());
    if (auto marker = hd_in->Opt("marker")) MarkerFrom(*marker, hd.marker);
    if (auto data_id = hd_in->Opt("data_id")) hd.data_id = static_cast<uint8_t>(data_id->Num(255));
    if (auto next_pos = hd_in->Opt("next_pos")) hd.next_pos = next_pos->Num(0xFFFFFFFF);
    if (auto reserve = hd_in->Opt("reserve")) {
      Bytes bytes = reserve->Hex();
      // The reserve must have exactly kReserveSize bytes.
      if (bytes.size() != HdSection::kReserveSize) reserve->Fail("expected 64 bytes of hexadecimal");
      std::copy(bytes.begin(), bytes.end(), config.HdPromData().reserved_.begin());
    }
    frame.hd = hd;
    if (auto nodes = hd_in->Opt("nodes")) {
      std::vector<In> items = nodes->Items();
      Limit(ctx, *nodes, items.size(), 255, "the number of HD nodes");
      for (const In& item : items) {
        auto node = std::make_unique<HdNode>();
        NodeFrom(item, *node, ctx, true);
        // close_type is required for HD nodes; NodeFrom only allowed it.
        node->close_type_ = item.Field("close_type").Num(0xFFFFFFFF);
        HdWindowFrom(item.Field("window"), node->window_, node->position_, ctx);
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
    // Without an HD section, trailing bytes at least kMinSectionBytes long are refused, since
    // reading would take them for a section.
    if (!frame.hd && frame.trailing.size() >= HdSection::kMinSectionBytes) {
      trailing->Fail("without an HD section at most 99 bytes may follow the run list; more would be read as one");
    }
  }
  return doc;
}

namespace {

// Writes the same layout as TextOut and dump(2): two spaces per level, members and elements one
// per line, empty containers as {} and [], and strings through AppendString's ASCII fast path.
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

// Starts at indent 0 and ends without a newline.
void AppendJson(const ordered_json& value, std::string& out) { AppendValue(value, out, 0); }

}  // namespace upt
