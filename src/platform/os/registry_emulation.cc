/*
 * Parses registry-export text into an in-memory tree of five root keys and answers registry-style
 * calls over it. RegistryTree::Parse decodes the bytes, joins continued lines and follows [key]
 * headers, creating subkeys through KeyBuilder; it sorts them once at the end so Key::Find can
 * binary search. EmulatedRegistry maps each handle it gives out to an OpenKeyState, which holds a
 * root, a path and a view, and keeps that map under a mutex. Each query fetches a tree from
 * source_ again and walks the handle's path from its root. Keys are never created or changed, so a
 * create can only open a key that already exists.
 */
#include "platform/os/registry_emulation.h"

#include <algorithm>
#include <optional>

#include "base/coding.h"
#include "base/utf.h"

namespace zvxpp::os {
namespace {

// Returned by a query whose handle's path no longer resolves in the tree the source gives now.
constexpr uint32_t kErrorKeyDeleted = 1018;
// Levels of keys below a root that the system allows; deeper keys are skipped.
constexpr size_t kMaxKeyDepth = 512;

struct RootName {
  std::u16string_view name;
  RegKey key;
};
// Headers and handles are both matched against this table; header names compare ignoring case.
constexpr RootName kRootNames[] = {
    {u"HKEY_CLASSES_ROOT", kHkeyClassesRoot},   {u"HKEY_CURRENT_USER", kHkeyCurrentUser},
    {u"HKEY_LOCAL_MACHINE", kHkeyLocalMachine}, {u"HKEY_USERS", kHkeyUsers},
    {u"HKEY_CURRENT_CONFIG", kHkeyCurrentConfig},
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Drops spaces, tabs, CR and LF from both ends, so indentation before continued hex data
// disappears.
std::u16string_view Trim(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && (IsBlank(text[start]) || text[start] == u'\r' || text[start] == u'\n')) ++start;
  size_t end = text.size();
  while (end > start && (IsBlank(text[end - 1]) || text[end - 1] == u'\r' || text[end - 1] == u'\n')) --end;
  return text.substr(start, end - start);
}

// A UTF-16LE byte-order mark (FF FE) or a UTF-8 one is stripped and picks the decoding; without
// either, the bytes are read as UTF-8.
std::u16string DecodeText(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Utf16LeToString(bytes.subspan(2));
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return Utf8ToUtf16(bytes.subspan(3));
  }
  return Utf8ToUtf16(bytes);
}

// Logical lines: physical lines joined where one ends with "\" (the
// continuation of long hex lists). A line ends at CR LF, LF or CR.
std::vector<std::u16string> LogicalLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::u16string pending;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = Trim(text.substr(start, end - start));
    if (!line.empty() && line.back() == u'\\' && !pending.empty()) {
      pending += line.substr(0, line.size() - 1);
    } else if (!line.empty() && line.back() == u'\\' && line.front() != u'[' && line.find(u'=') != line.npos) {
      pending = std::u16string(line.substr(0, line.size() - 1));
    } else {
      pending += line;
      lines.push_back(std::move(pending));
      pending.clear();
    }
    if (end == text.size()) break;
    // CR LF counts as one break and a lone CR or LF as one; the last segment is read even when
    // empty, so text ending in a break yields a final empty line.
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
  // A continuation that runs to the end of the text is still kept.
  if (!pending.empty()) lines.push_back(std::move(pending));
  return lines;
}

std::vector<std::u16string> SplitKeyPath(std::u16string_view path) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    // Empty parts are dropped, so "A\\B\" gives A and B.
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Reads a quoted text at `pos` (which holds the opening quote), with the
// escapes \\ and \". Moves `pos` past the closing quote; none when the text
// is not closed.
std::optional<std::u16string> ReadQuoted(std::u16string_view line, size_t& pos) {
  std::u16string out;
  for (size_t i = pos + 1; i < line.size(); ++i) {
    char16_t c = line[i];
    if (c == u'\\' && i + 1 < line.size()) {
      out += line[++i];
    } else if (c == u'"') {
      // pos moves just past the closing quote, so the caller reads on from there.
      pos = i + 1;
      return out;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Up to `max_digits` hexadecimal digits, nothing else.
std::optional<uint32_t> ParseHex(std::u16string_view text, size_t max_digits) {
  // At most eight digits fit uint32_t, so the value cannot overflow; an empty text is refused.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  uint32_t value = 0;
  for (char16_t c : text) {
    int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// "aa,bb, cc" into bytes; none on any malformed item.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  text = Trim(text);
  // An empty list is valid data of zero bytes; a trailing comma, as in "aa,", leaves an empty last
  // item and fails.
  if (text.empty()) return bytes;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u',', start);
    if (end == std::u16string_view::npos) end = text.size();
    // Each item is one or two hex digits after trimming, so " 0a" is accepted and "100" is not.
    auto byte = ParseHex(Trim(text.substr(start, end - start)), 2);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(*byte));
    start = end + 1;
  }
  return bytes;
}

std::vector<uint8_t> StringValueBytes(std::u16string_view text) {
  // Stored as UTF-16LE followed by a two-byte terminator, so "ab" becomes six bytes.
  std::string bytes = StringToUtf16Le(text);
  bytes.append(2, '\0');
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The data part of a value line: "text", dword:..., hex:..., hex(N):...
std::optional<RegValue> ParseData(std::u16string_view data) {
  RegValue value;
  if (!data.empty() && data.front() == u'"') {
    size_t pos = 0;
    auto text = ReadQuoted(data, pos);
    // Only blanks may follow the closing quote.
    if (!text || !Trim(data.substr(pos)).empty()) return std::nullopt;
    value.type = kRegSz;
    value.data = StringValueBytes(*text);
    return value;
  }
  size_t colon = data.find(u':');
  if (colon == std::u16string_view::npos) return std::nullopt;
  // The prefix is lower-cased, so DWORD: and HEX(7): are read as well.
  std::u16string prefix = AsciiToLower(Trim(data.substr(0, colon)));
  std::u16string_view rest = data.substr(colon + 1);
  if (prefix == u"dword") {
    auto number = ParseHex(Trim(rest), 8);
    if (!number) return std::nullopt;
    value.type = kRegDword;
    value.data.resize(4);
    // dword:00000102 is stored as the bytes 02 01 00 00.
    StoreLittleEndian(value.data.data(), *number, 4);
    return value;
  }
  if (prefix == u"hex") {
    value.type = kRegBinary;
  } else if (prefix.size() > 5 && prefix.starts_with(u"hex(") && prefix.back() == u')') {
    auto type = ParseHex(std::u16string_view(prefix).substr(4, prefix.size() - 5), 8);
    if (!type) return std::nullopt;
    value.type = *type;
  } else {
    return std::nullopt;
  }
  auto bytes = ParseHexBytes(rest);
  if (!bytes) return std::nullopt;
  value.data = std::move(*bytes);
  return value;
}

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Key names in the order of their ASCII lower-case forms, without allocating.
bool LessIgnoreCase(std::u16string_view a, std::u16string_view b) {
  // Only ASCII letters fold; a name that is a prefix of another sorts first.
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const char16_t x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The (element, value) comparison std::lower_bound needs in Key::Find.
bool NameLess(const std::unique_ptr<RegistryTree::Key>& a, std::u16string_view b) {
  return LessIgnoreCase(a->name, b);
}

// Builds keys in any order in constant expected time each; Finish sorts
// every key's subkeys once.
class KeyBuilder {
 public:
  // The subkey `name` of `parent` in any case, added when missing.
  RegistryTree::Key* SubKey(RegistryTree::Key& parent, std::u16string_view name) {
    // Keyed by parent and lower-cased name, so "Foo" and "FOO" in two headers reach one key, which
    // keeps the spelling seen first.
    auto [it, added] = children_[&parent].try_emplace(AsciiToLower(name), nullptr);
    if (added) {
      // Keys are held by unique_ptr, so the pointer stored in the map stays valid as sub_keys
      // grows.
      parent.sub_keys.push_back(std::make_unique<RegistryTree::Key>());
      parent.sub_keys.back()->name = std::u16string(name);
      it->second = parent.sub_keys.back().get();
    }
    return it->second;
  }

  void Finish() {
    // Sorting once here, rather than on each insert, keeps building cheap; Find's binary search
    // depends on this order.
    for (auto& [parent, unused] : children_) {
      std::sort(parent->sub_keys.begin(), parent->sub_keys.end(),
                [](const auto& a, const auto& b) { return LessIgnoreCase(a->name, b->name); });
    }
    children_.clear();
  }

 private:
  // Per parent: lower-case name -> subkey.
  std::unordered_map<RegistryTree::Key*, std::unordered_map<std::u16string, RegistryTree::Key*>> children_;
};

void SetValue(RegistryTree::Key& key, std::u16string name, RegValue value) {
  // A repeated name, in any case, replaces the data but keeps the first spelling and position; new
  // names are appended, so values keep file order.
  for (auto& [existing, stored] : key.values) {
    if (EqualsIgnoreCase(existing, name)) {
      stored = std::move(value);
      return;
    }
  }
  key.values.emplace_back(std::move(name), std::move(value));
}

// One "name"=data or @=data line into `key`; malformed lines are skipped.
void ParseValueLine(std::u16string_view line, RegistryTree::Key& key) {
  std::u16string name;
  size_t pos = 0;
  // "@" names the default value, stored under the empty name.
  if (line.front() == u'@') {
    pos = 1;
  } else {
    auto quoted = ReadQuoted(line, pos);
    if (!quoted) return;
    name = std::move(*quoted);
  }
  std::u16string_view rest = Trim(line.substr(pos));
  // A line with no "=" after the name, or with data ParseData refuses, leaves the key unchanged.
  if (rest.empty() || rest.front() != u'=') return;
  auto value = ParseData(Trim(rest.substr(1)));
  if (value) SetValue(key, std::move(name), std::move(*value));
}

}  // namespace

const RegistryTree::Key* RegistryTree::Key::Find(std::u16string_view sub_name) const {
  // lower_bound finds the first candidate in the order Finish sorted by, and the equality check
  // confirms it.
  auto it = std::lower_bound(sub_keys.begin(), sub_keys.end(), sub_name, NameLess);
  return it != sub_keys.end() && EqualsIgnoreCase((*it)->name, sub_name) ? it->get() : nullptr;
}

const RegValue* RegistryTree::Key::FindValue(std::u16string_view value_name) const {
  // Values are unsorted, so this is a linear scan.
  for (const auto& [stored_name, value] : values) {
    if (EqualsIgnoreCase(stored_name, value_name)) return &value;
  }
  return nullptr;
}

RegistryTree::Key* RegistryTree::MutableRoot(RegKey root) {
  if (root == kHkeyClassesRoot) return &classes_root_;
  if (root == kHkeyCurrentUser) return &current_user_;
  if (root == kHkeyLocalMachine) return &local_machine_;
  if (root == kHkeyUsers) return &users_;
  if (root == kHkeyCurrentConfig) return &current_config_;
  return nullptr;
}

const RegistryTree::Key* RegistryTree::Root(RegKey root) const {
  // Reuses MutableRoot; the key is handed out only as const.
  return const_cast<RegistryTree*>(this)->MutableRoot(root);
}

std::shared_ptr<const RegistryTree> RegistryTree::Parse(std::span<const uint8_t> bytes) {
  auto tree = std::make_shared<RegistryTree>();
  KeyBuilder keys;
  Key* current = nullptr;
  for (const auto& line : LogicalLines(DecodeText(bytes))) {
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      // Each header resets the current key, so values under a skipped header, a deletion or an
      // unknown root are dropped.
      current = nullptr;
      if (line.back() != u']' || (line.size() > 1 && line[1] == u'-')) continue;  // deletions are not applied
      auto parts = SplitKeyPath(std::u16string_view(line).substr(1, line.size() - 2));
      // parts[0] is the root, so a header with more than 512 levels below it is skipped.
      if (parts.empty() || parts.size() - 1 > kMaxKeyDepth) continue;
      for (const auto& root : kRootNames) {
        // A first part that names no root leaves current null, and the header's values go unused.
        if (EqualsIgnoreCase(parts[0], root.name)) current = tree->MutableRoot(root.key);
      }
      // Keys missing along the way are created: [HKEY_CURRENT_USER\A\B] makes both A and B.
      for (size_t i = 1; current != nullptr && i < parts.size(); ++i) current = keys.SubKey(*current, parts[i]);
      continue;
    }
    if (current != nullptr && (line.front() == u'"' || line.front() == u'@')) ParseValueLine(line, *current);
  }
  // Must run before the tree is returned, since Find relies on the sorted subkeys.
  keys.Finish();
  return tree;
}

EmulatedRegistry::EmulatedRegistry(Source source) : source_(std::move(source)) {}

bool EmulatedRegistry::StateOf(RegKey key, OpenKeyState* state) {
  for (const auto& root : kRootNames) {
    if (key == root.key) {
      *state = OpenKeyState{key, {}, 0};
      return true;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handles_.find(key);
  if (it == handles_.end()) return false;
  *state = it->second;
  return true;
}

const RegistryTree::Key* EmulatedRegistry::Resolve(const RegistryTree* tree, const OpenKeyState& state) {
  if (tree == nullptr) return nullptr;
  const RegistryTree::Key* key = tree->Root(state.root);
  // A 32-bit view sees HKLM\Software\X at HKLM\Software\WOW6432Node\X.
  bool redirect = state.view == kKeyWow64View32 && state.root == kHkeyLocalMachine && !state.path.empty() &&
                  EqualsIgnoreCase(state.path[0], u"Software") &&
                  !(state.path.size() > 1 && EqualsIgnoreCase(state.path[1], u"WOW6432Node"));
  // Example: in the 32-bit view, the HKLM path Software\Foo walks Software, then WOW6432Node, then
  // Foo; if WOW6432Node is missing the key is not found, with no fallback to Software\Foo.
  for (size_t i = 0; key != nullptr && i < state.path.size(); ++i) {
    key = key->Find(state.path[i]);
    if (redirect && i == 0 && key != nullptr) key = key->Find(u"WOW6432Node");
  }
  return key;
}

uint32_t EmulatedRegistry::ResolveHandle(RegKey key, std::shared_ptr<const RegistryTree>* tree,
                                         const RegistryTree::Key** found) {
  OpenKeyState state;
  if (!StateOf(key, &state)) return kErrorInvalidHandle;
  *tree = source_ ? source_() : nullptr;
  static const RegistryTree::Key kEmptyRoot;
  // With no tree, a root handle still resolves to a static empty key, so its queries see no
  // subkeys and no values.
  if (state.path.empty() && *tree == nullptr) {
    *found = &kEmptyRoot;
    return kErrorSuccess;
  }
  *found = Resolve(tree->get(), state);
  // A handle opened earlier whose key is gone from the current tree gets kErrorKeyDeleted rather
  // than not-found.
  return *found != nullptr ? kErrorSuccess : kErrorKeyDeleted;
}

RegKey EmulatedRegistry::AddHandle(OpenKeyState state) {
  std::lock_guard<std::mutex> lock(mutex_);
  RegKey handle = next_handle_;
  // Each new handle is 4 above the one before.
  next_handle_ += 4;
  handles_.emplace(handle, std::move(state));
  return handle;
}

uint32_t EmulatedRegistry::OpenRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) {
  OpenKeyState state;
  if (!StateOf(key, &state)) return kErrorInvalidHandle;
  // The new handle's path is the base handle's path followed by the parts of sub_key.
  for (auto& part : SplitKeyPath(sub_key)) state.path.push_back(std::move(part));
  // View bits in access replace the inherited view only when some are given.
  if ((access & kKeyWow64Views) != 0) state.view = access & kKeyWow64Views;
  // The key must exist when it is opened; an empty sub_key skips the check.
  if (!state.path.empty()) {
    auto tree = source_ ? source_() : nullptr;
    if (Resolve(tree.get(), state) == nullptr) return kErrorFileNotFound;
  }
  *result = AddHandle(std::move(state));
  return kErrorSuccess;
}

uint32_t EmulatedRegistry::CreateRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) {
  uint32_t error = EmulatedRegistry::OpenRegKey(key, sub_key, access, result);
  // Nothing is created: a missing key reports access denied.
  return error == kErrorFileNotFound ? kErrorAccessDenied : error;
}

uint32_t EmulatedRegistry::CloseRegKey(RegKey key) {
  for (const auto& root : kRootNames) {
    // Roots are never stored, so closing one always succeeds.
    if (key == root.key) return kErrorSuccess;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return handles_.erase(key) != 0 ? kErrorSuccess : kErrorInvalidHandle;
}

uint32_t EmulatedRegistry::FlushRegKey(RegKey key) {
  OpenKeyState state;
  // Nothing is written; only the handle is checked.
  return StateOf(key, &state) ? kErrorSuccess : kErrorInvalidHandle;
}

uint32_t EmulatedRegistry::QueryRegValueInfo(RegKey key, const std::u16string& name, uint32_t* type,
                                          uint32_t* size) {
  std::shared_ptr<const RegistryTree> tree;
  const RegistryTree::Key* found = nullptr;
  if (uint32_t error = ResolveHandle(key, &tree, &found); error != kErrorSuccess) return error;
  const RegValue* value = found->FindValue(name);
  if (value == nullptr) return kErrorFileNotFound;
  *type = value->type;
  *size = static_cast<uint32_t>(value->data.size());
  return kErrorSuccess;
}

uint32_t EmulatedRegistry::QueryRegValue(RegKey key, const std::u16string& name, uint32_t capacity, RegValue* value) {
  std::shared_ptr<const RegistryTree> tree;
  const RegistryTree::Key* found = nullptr;
  if (uint32_t error = ResolveHandle(key, &tree, &found); error != kErrorSuccess) return error;
  const RegValue* stored = found->FindValue(name);
  if (stored == nullptr) return kErrorFileNotFound;
  value->type = stored->type;
  // capacity is in bytes; when it is too small the type is still set, the data is cleared and
  // kErrorMoreData is returned.
  if (stored->data.size() > capacity) {
    value->data.clear();
    return kErrorMoreData;
  }
  value->data = stored->data;
  return kErrorSuccess;
}

uint32_t EmulatedRegistry::EnumRegKey(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) {
  std::shared_ptr<const RegistryTree> tree;
  const RegistryTree::Key* found = nullptr;
  if (uint32_t error = ResolveHandle(key, &tree, &found); error != kErrorSuccess) return error;
  // Subkeys come in their sorted order.
  if (index >= found->sub_keys.size()) return kErrorNoMoreItems;
  const std::u16string& sub_name = found->sub_keys[index]->name;
  // capacity counts the terminator, so a 5-character name needs 6.
  if (sub_name.size() + 1 > capacity) return kErrorMoreData;
  *name = sub_name;
  return kErrorSuccess;
}

uint32_t EmulatedRegistry::EnumRegValue(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) {
  std::shared_ptr<const RegistryTree> tree;
  const RegistryTree::Key* found = nullptr;
  if (uint32_t error = ResolveHandle(key, &tree, &found); error != kErrorSuccess) return error;
  // Values come in the order they first appeared in the file.
  if (index >= found->values.size()) return kErrorNoMoreItems;
  const std::u16string& value_name = found->values[index].first;
  if (value_name.size() + 1 > capacity) return kErrorMoreData;
  *name = value_name;
  return kErrorSuccess;
}

uint32_t EmulatedRegistry::QueryRegKeyInfo(RegKey key, RegKeyInfo* info) {
  std::shared_ptr<const RegistryTree> tree;
  const RegistryTree::Key* found = nullptr;
  if (uint32_t error = ResolveHandle(key, &tree, &found); error != kErrorSuccess) return error;
  *info = RegKeyInfo{};
  info->sub_keys = static_cast<uint32_t>(found->sub_keys.size());
  info->values = static_cast<uint32_t>(found->values.size());
  // Name lengths are in characters and data sizes in bytes, with no terminators counted.
  for (const auto& sub : found->sub_keys) {
    info->max_sub_key_len = std::max(info->max_sub_key_len, static_cast<uint32_t>(sub->name.size()));
  }
  for (const auto& [name, value] : found->values) {
    info->max_value_name_len = std::max(info->max_value_name_len, static_cast<uint32_t>(name.size()));
    info->max_value_len = std::max(info->max_value_len, static_cast<uint32_t>(value.data.size()));
  }
  return kErrorSuccess;
}

uint32_t EmulatedRegistry::ConnectRegistry(const std::u16string& machine, RegKey root, RegKey* result) {
  // Only this computer's registry is reachable.
  if (!machine.empty()) return kErrorBadNetPath;
  // An empty sub_key and access 0 open a new handle on root's state with its view kept.
  return EmulatedRegistry::OpenRegKey(root, u"", 0, result);
}

}  // namespace zvxpp::os
