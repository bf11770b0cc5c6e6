/*
 * Reads and writes the registry through os::Registry() with RegistryAccess. A RegistryAccess holds
 * a root key, an optional open current key with its path, and the access rights used for opening.
 * Names without a leading '\' resolve against the current key when one is open, otherwise against
 * the root; names with one resolve against the root. Reads check the stored type and throw
 * ERegistryException on a mismatch or failed query, while open, delete and exists calls report
 * failure as false. Writes go through PutData, which throws when setting fails. The usual order
 * is: set root, OpenKey or OpenKeyReadOnly, use values, then CloseKey or destroy the object.
 */
#include "platform/registry.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>

#include "base/coding.h"
#include "base/utf.h"
#include "platform/system_info.h"

namespace zvxpp {
namespace {

// The second set tried by OpenKeyReadOnly and the probe set of KeyExists: read the security
// descriptor, query values, enumerate subkeys.
constexpr uint32_t kReadControlQueryEnumerate = os::kReadControl | os::kKeyQueryValue | os::kKeyEnumerateSubKeys;
// Above this count, ListNames returns an empty list instead of enumerating.
constexpr uint32_t kMaxSubKeysListed = 500000;
// Upper bound on the name capacity that ListNames passes to enumeration.
constexpr uint32_t kMaxNameBuffer = 2048;
// The registry nests keys at most 512 levels deep.
constexpr int kMaxKeyDepth = 512;

// Written by every RegistryAccess constructor and read by DeleteKey. Relaxed order suffices
// because no other data is published with it.
std::atomic<bool> g_views_supported{false};

// Supported on major version 6 or later, on 5.x under WOW64, or when GetOSName reports that server
// name on an older version. An unknown version counts as major 0, which leaves only the name test.
void UpdateViewsSupported() {
  auto version = os::System().GetVersion();
  uint32_t major = version ? version->major : 0;
  bool supported = major >= 6 || (major == 5 && IsWow64()) || (major < 6 && GetOSName() == u"Windows 2003 Server");
  g_views_supported.store(supported, std::memory_order_relaxed);
}

// Only four codes have their own kind. QWORD, MULTI_SZ and all others become kUnknown, which
// GetDataAsString shows as hex bytes.
RegistryValueType DataTypeToRegData(uint32_t type) {
  switch (type) {
    case os::kRegSz: return RegistryValueType::kString;
    case os::kRegExpandSz: return RegistryValueType::kExpandString;
    case os::kRegDword: return RegistryValueType::kInteger;
    case os::kRegBinary: return RegistryValueType::kBinary;
    default: return RegistryValueType::kUnknown;
  }
}

// Replaces the first "%s" of an ASCII format with `name`; the format must contain "%s". Example:
// "Failed to create key %s" with "A" gives "Failed to create key A".
std::u16string Quoted(const char* format, const std::u16string& name) {
  std::string pattern(format);
  size_t slot = pattern.find("%s");
  return AsciiToUtf16(pattern.substr(0, slot)) + name + AsciiToUtf16(pattern.substr(slot + 2));
}

[[noreturn]] void ReadError(const std::u16string& name) {
  throw ERegistryException(Quoted("Invalid data type for '%s'", name));
}

[[noreturn]] void GetDataError(const std::u16string& name) {
  throw ERegistryException(Quoted("Failed to get data for '%s'", name));
}

std::u16string Decimal(int64_t value) { return AsciiToUtf16(std::to_string(value)); }

// Relative means no leading '\'. An empty key is relative and names the base key itself.
bool IsRelative(const std::u16string& key) { return key.empty() || key[0] != u'\\'; }

std::u16string WithoutLeadingDelimiter(const std::u16string& key) {
  return IsRelative(key) ? key : key.substr(1);
}

// UTF-16LE bytes plus two zero bytes, one UTF-16 terminator. "ab" becomes 6 bytes.
std::vector<uint8_t> TextBytes(std::u16string_view text) {
  std::string bytes = StringToUtf16Le(text);
  bytes.append(2, '\0');
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Upper-case two-digit hex joined by commas: {0x0A, 0xFF} gives "0A,FF".
std::u16string HexBytes(std::span<const uint8_t> bytes) {
  std::u16string out;
  char pair[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += u',';
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    out += AsciiToUtf16(pair);
  }
  return out;
}

}  // namespace

// utf8_ is built from message_ after it is set, which needs message_ to be declared before utf8_.
ERegistryException::ERegistryException(std::u16string message)
    : message_(std::move(message)), utf8_(Utf16ToUtf8(message_)) {}

bool RegistryViewsSupported() { return g_views_supported.load(std::memory_order_relaxed); }

// Each construction re-evaluates the version test behind RegistryViewsSupported.
RegistryAccess::RegistryAccess() { UpdateViewsSupported(); }

// Delegates so views support is updated, then replaces the default rights.
RegistryAccess::RegistryAccess(uint32_t access) : RegistryAccess() { access_ = access; }

// Closes the current key first (flushing unless lazy_write_), and the root only when
// RegistryConnect opened it.
RegistryAccess::~RegistryAccess() {
  CloseKey();
  if (close_root_key_) os::Registry().CloseRegKey(root_key_);
}

// Setting the same key does nothing. A root opened by RegistryConnect is closed, and the current
// key is closed too, since its path was relative to the old root.
void RegistryAccess::SetRootKey(os::RegKey value) {
  if (root_key_ == value) return;
  if (close_root_key_) {
    os::Registry().CloseRegKey(root_key_);
    close_root_key_ = false;
  }
  root_key_ = value;
  CloseKey();
}

// The current key is used only for relative names while one is open.
os::RegKey RegistryAccess::GetBaseKey(bool relative) const {
  return current_key_ == 0 || !relative ? root_key_ : current_key_;
}

// Closes the previous current key before adopting the new handle and path.
void RegistryAccess::ChangeKey(os::RegKey value, const std::u16string& path) {
  CloseKey();
  current_key_ = value;
  current_path_ = path;
}

// Opens with access_ without touching the current key. The caller owns and closes a non-zero
// result; 0 means failure.
os::RegKey RegistryAccess::GetKey(const std::u16string& key) {
  os::RegKey result = 0;
  bool relative = IsRelative(key);
  if (os::Registry().OpenRegKey(GetBaseKey(relative), WithoutLeadingDelimiter(key), access_, &result) !=
      os::kErrorSuccess) {
    return 0;
  }
  return result;
}

// Creates only when `can_create` is set and the path is non-empty; an empty path just reopens the
// base key. The recorded path grows for relative names under an open key: current "Software" plus
// "App" gives "Software\App". Absolute names keep their path without the leading '\'. On failure,
// the current key is left as it was.
bool RegistryAccess::OpenKey(const std::u16string& key, bool can_create) {
  auto& os = os::Registry();
  bool relative = IsRelative(key);
  std::u16string path = WithoutLeadingDelimiter(key);
  os::RegKey opened = 0;
  uint32_t error = !can_create || path.empty() ? os.OpenRegKey(GetBaseKey(relative), path, access_, &opened)
                                              : os.CreateRegKey(GetBaseKey(relative), path, access_, &opened);
  if (error != os::kErrorSuccess) return false;
  if (current_key_ != 0 && relative) path = current_path_ + u"\\" + path;
  ChangeKey(opened, path);
  return true;
}

// Tries three rights sets from broadest to narrowest, each with the WOW64 view bits of access_.
// The set that worked is stored in access_, so later GetKey and KeyExists calls open with it too.
bool RegistryAccess::OpenKeyReadOnly(const std::u16string& key) {
  auto& os = os::Registry();
  bool relative = IsRelative(key);
  std::u16string path = WithoutLeadingDelimiter(key);
  uint32_t views = access_ & os::kKeyWow64Views;
  for (uint32_t rights : {os::kKeyRead, kReadControlQueryEnumerate, os::kKeyQueryValue}) {
    os::RegKey opened = 0;
    if (os.OpenRegKey(GetBaseKey(relative), path, rights | views, &opened) == os::kErrorSuccess) {
      access_ = rights | views;
      if (current_key_ != 0 && relative) path = current_path_ + u"\\" + path;
      ChangeKey(opened, path);
      return true;
    }
  }
  return false;
}

// No-op when no key is open. Otherwise it flushes unless lazy_write_, closes, and clears the path.
void RegistryAccess::CloseKey() {
  if (current_key_ == 0) return;
  auto& os = os::Registry();
  if (!lazy_write_) os.FlushRegKey(current_key_);
  os.CloseRegKey(current_key_);
  current_key_ = 0;
  current_path_.clear();
}

// Creates with full access and closes at once; the current key does not change. Throws when
// creation fails.
void RegistryAccess::CreateKey(const std::u16string& key) {
  auto& os = os::Registry();
  os::RegKey created = 0;
  if (os.CreateRegKey(GetBaseKey(IsRelative(key)), WithoutLeadingDelimiter(key), os::kKeyAllAccess, &created) !=
      os::kErrorSuccess) {
    throw ERegistryException(Quoted("Failed to create key %s", key));
  }
  os.CloseRegKey(created);
}

// The doomed key becomes the current key for a while, so GetKeyInfo and the recursive DeleteKey of
// each relative subkey name work inside it. The old current key is restored on both the normal
// path and the exception path, and the handle is closed. A subkey whose name cannot be read is
// skipped.
bool RegistryAccess::DeleteKey(const std::u16string& key) {
  auto& os = os::Registry();
  bool relative = IsRelative(key);
  os::RegKey old_key = current_key_;
  os::RegKey doomed = GetKey(key);
  if (doomed != 0) {
    // Subkeys first, deepest first, from the last index down.
    current_key_ = doomed;
    RegistryKeyInfo info;
    try {
      if (GetKeyInfo(info)) {
        // Counting down from the last index means deleting index i-1 leaves indices 0..i-2
        // unchanged.
        for (uint32_t i = info.num_sub_keys; i > 0; --i) {
          std::u16string name;
          if (os.EnumRegKey(doomed, i - 1, info.max_sub_key_len + 1, &name) == os::kErrorSuccess) DeleteKey(name);
        }
      }
    } catch (...) {
      current_key_ = old_key;
      os.CloseRegKey(doomed);
      throw;
    }
    current_key_ = old_key;
    os.CloseRegKey(doomed);
  }
  // Runs after the current key is restored, so `key` resolves against the caller's base again. The
  // view bits and the views flag go to the backend with the delete.
  return os.DeleteRegKey(GetBaseKey(relative), WithoutLeadingDelimiter(key), access_ & os::kKeyWow64Views,
                         RegistryViewsSupported()) == os::kErrorSuccess;
}

bool RegistryAccess::DeleteValue(const std::u16string& name) {
  return os::Registry().DeleteRegValue(current_key_, name) == os::kErrorSuccess;
}

// Probes with the narrow rights plus the current view bits, restores access_, and closes the
// handle it opened.
bool RegistryAccess::KeyExists(const std::u16string& key) {
  uint32_t saved = access_;
  access_ = kReadControlQueryEnumerate | (saved & os::kKeyWow64Views);
  os::RegKey opened = GetKey(key);
  access_ = saved;
  if (opened == 0) return false;
  os::Registry().CloseRegKey(opened);
  return true;
}

bool RegistryAccess::ValueExists(const std::u16string& name) {
  RegistryValueInfo info;
  return GetDataInfo(name, info);
}

bool RegistryAccess::HasSubKeys() {
  RegistryKeyInfo info;
  return GetKeyInfo(info) && info.num_sub_keys > 0;
}

// `value` is reset first, so a failure leaves it zeroed. On double-byte systems both name-length
// maxima are doubled.
bool RegistryAccess::GetKeyInfo(RegistryKeyInfo& value) {
  value = RegistryKeyInfo{};
  os::RegKeyInfo info;
  if (os::Registry().QueryRegKeyInfo(current_key_, &info) != os::kErrorSuccess) return false;
  value.num_sub_keys = info.sub_keys;
  value.max_sub_key_len = info.max_sub_key_len;
  value.num_values = info.values;
  value.max_value_len = info.max_value_name_len;
  value.max_data_len = info.max_value_len;
  value.file_time = info.last_write_time;
  if (os::System().FarEastLocale()) {
    value.max_sub_key_len *= 2;
    value.max_value_len *= 2;
  }
  return true;
}

bool RegistryAccess::GetDataInfo(const std::u16string& value_name, RegistryValueInfo& value) {
  value = RegistryValueInfo{};
  uint32_t type = 0;
  uint32_t size = 0;
  if (os::Registry().QueryRegValueInfo(current_key_, value_name, &type, &size) != os::kErrorSuccess) return false;
  value.value_type = DataTypeToRegData(type);
  value.data_size = size;
  return true;
}

// -1 when the value is absent. Sizes above INT32_MAX are clamped to it.
int32_t RegistryAccess::GetDataSize(const std::u16string& value_name) {
  RegistryValueInfo info;
  if (!GetDataInfo(value_name, info)) return -1;
  return info.data_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.data_size);
}

RegistryValueType RegistryAccess::GetDataType(const std::u16string& value_name) {
  RegistryValueInfo info;
  return GetDataInfo(value_name, info) ? info.value_type : RegistryValueType::kUnknown;
}

// Empty when key info fails or the count exceeds kMaxSubKeysListed. Capacity is the longest name +
// 1, capped at kMaxNameBuffer: a longest of 40 gives 41. Indices that fail are skipped. Subkeys
// whose name, trimmed of characters ≤ ' ', equals "wow6432node" in any case are left out; other
// names are kept untrimmed.
void RegistryAccess::ListNames(bool values, std::vector<std::u16string>& strings) {
  strings.clear();
  RegistryKeyInfo info;
  if (!GetKeyInfo(info)) return;
  uint32_t count = values ? info.num_values : info.num_sub_keys;
  if (count > kMaxSubKeysListed) return;
  uint32_t longest = values ? info.max_value_len : info.max_sub_key_len;
  uint32_t capacity = longest + 1 < kMaxNameBuffer ? longest + 1 : kMaxNameBuffer;
  auto& os = os::Registry();
  for (uint32_t i = 0; i < count; ++i) {
    std::u16string name;
    uint32_t error = values ? os.EnumRegValue(current_key_, i, capacity, &name)
                            : os.EnumRegKey(current_key_, i, capacity, &name);
    if (error != os::kErrorSuccess) continue;
    if (!values) {
      std::u16string_view trimmed = name;
      while (!trimmed.empty() && trimmed.front() <= u' ') trimmed.remove_prefix(1);
      while (!trimmed.empty() && trimmed.back() <= u' ') trimmed.remove_suffix(1);
      if (EqualsIgnoreCase(trimmed, u"wow6432node")) continue;
    }
    strings.push_back(std::move(name));
  }
}

void RegistryAccess::GetKeyNames(std::vector<std::u16string>& strings) { ListNames(/*values=*/false, strings); }

void RegistryAccess::GetValueNames(std::vector<std::u16string>& strings) { ListNames(/*values=*/true, strings); }

// "" when the value is absent or empty. Strings come back as read. A DWORD is decimal, or "dword:"
// plus 8 hex digits (255 gives "dword:000000FF", -1 gives "dword:FFFFFFFF"). Binary and every
// unknown type give comma-separated hex, prefixed "hex:" on request.
std::u16string RegistryAccess::GetDataAsString(const std::u16string& value_name, bool prefix_type) {
  RegistryValueInfo info;
  if (!GetDataInfo(value_name, info) || info.data_size == 0) return {};
  switch (info.value_type) {
    case RegistryValueType::kString:
    case RegistryValueType::kExpandString:
      return ReadString(value_name);
    case RegistryValueType::kInteger: {
      int64_t value = ReadInteger(value_name);
      if (!prefix_type) return Decimal(value);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(static_cast<uint32_t>(value)));
      return u"dword:" + AsciiToUtf16(hex);
    }
    case RegistryValueType::kBinary:
    case RegistryValueType::kUnknown: {
      os::RegValue value;
      if (QueryValue(value_name, info.data_size, &value) != os::kErrorSuccess) GetDataError(value_name);
      return (prefix_type ? u"hex:" : u"") + HexBytes(value.data);
    }
  }
  return {};
}

uint32_t RegistryAccess::QueryValue(const std::u16string& name, uint32_t capacity, os::RegValue* value) {
  return os::Registry().QueryRegValue(current_key_, name, capacity, value);
}

// The capacity is the stored size unless limit_buffer_size_ is set. A wrong type throws before the
// query error is looked at, and a failed query of a string gives "". The text is cut at its first
// NUL, which drops the terminator and anything after it.
std::u16string RegistryAccess::ReadString(const std::u16string& name) {
  int32_t size = GetDataSize(name);
  if (size <= 0) return {};
  uint32_t capacity = limit_buffer_size_ != 0 ? limit_buffer_size_ : static_cast<uint32_t>(size);
  os::RegValue value;
  uint32_t error = QueryValue(name, capacity, &value);
  RegistryValueType type = DataTypeToRegData(value.type);
  if (type != RegistryValueType::kString && type != RegistryValueType::kExpandString) ReadError(name);
  if (error != os::kErrorSuccess) return {};
  std::u16string text = Utf16LeToString(value.data);
  size_t terminator = text.find(u'\0');
  if (terminator != std::u16string::npos) text.resize(terminator);
  return text;
}

// A DWORD is sign-extended (0xFFFFFFFF gives -1), and a QWORD is taken as is. The resize
// guarantees 4 or 8 readable bytes, zero-padded if fewer came back. A failed info query, a failed
// read or any other type throws, with a tag and number appended to the name.
int64_t RegistryAccess::ReadInteger(const std::u16string& name) {
  auto& os = os::Registry();
  uint32_t type = 0;
  uint32_t size = 0;
  uint32_t error = os.QueryRegValueInfo(current_key_, name, &type, &size);
  if (error != os::kErrorSuccess) ReadError(name + u"_query Info failed" + Decimal(error));
  os::RegValue value;
  if (type == os::kRegDword) {
    error = QueryValue(name, 4, &value);
    if (error != os::kErrorSuccess) ReadError(name + u"_GetDWORD failed" + Decimal(error));
    value.data.resize(4);
    return static_cast<int32_t>(LoadLittleEndian(value.data.data(), 4));
  }
  if (type == os::kRegQword) {
    error = QueryValue(name, 8, &value);
    if (error != os::kErrorSuccess) ReadError(name + u"_GetQDWORD failed" + Decimal(error));
    value.data.resize(8);
    return static_cast<int64_t>(LoadLittleEndian64(value.data.data()));
  }
  ReadError(name + u"_type failed" + Decimal(type));
}

bool RegistryAccess::ReadBool(const std::u16string& name) { return ReadInteger(name) != 0; }

// Needs REG_BINARY of exactly 8 bytes and reinterprets them as a double. On a query failure, a
// type other than none or binary throws the type error; otherwise it throws the data error.
double RegistryAccess::ReadEightBytes(const std::u16string& name) {
  os::RegValue value;
  if (QueryValue(name, 8, &value) != os::kErrorSuccess) {
    if (value.type != os::kRegNone && value.type != os::kRegBinary) ReadError(name);
    GetDataError(name);
  }
  if (value.type != os::kRegBinary || value.data.size() != 8) ReadError(name);
  return std::bit_cast<double>(LoadLittleEndian64(value.data.data()));
}

double RegistryAccess::ReadFloat(const std::u16string& name) { return ReadEightBytes(name); }
double RegistryAccess::ReadDateTime(const std::u16string& name) { return ReadEightBytes(name); }
double RegistryAccess::ReadDate(const std::u16string& name) { return ReadEightBytes(name); }
double RegistryAccess::ReadTime(const std::u16string& name) { return ReadEightBytes(name); }

// The 8 bytes are an integer in ten-thousandths: a stored 12345 reads as 1.2345.
double RegistryAccess::ReadCurrency(const std::u16string& name) {
  double raw = ReadEightBytes(name);
  return static_cast<double>(std::bit_cast<int64_t>(raw)) / 10000.0;
}

// Returns 0 when the value is absent. Throws for kinds other than binary or unknown, or for data
// larger than `buffer`. Returns the number of bytes copied.
int32_t RegistryAccess::ReadBinaryData(const std::u16string& name, std::span<uint8_t> buffer) {
  RegistryValueInfo info;
  if (!GetDataInfo(name, info)) return 0;
  if ((info.value_type != RegistryValueType::kBinary && info.value_type != RegistryValueType::kUnknown) ||
      info.data_size > buffer.size()) {
    ReadError(name);
  }
  os::RegValue value;
  if (QueryValue(name, info.data_size, &value) != os::kErrorSuccess) GetDataError(name);
  std::copy(value.data.begin(), value.data.end(), buffer.begin());
  return static_cast<int32_t>(value.data.size());
}

// Each string is followed by '\r', and reading stops at the first empty string: "a\0b\0\0" gives
// "a\rb\r".
std::u16string RegistryAccess::ReadMULTISZString(const std::u16string& name) {
  RegistryValueInfo info;
  if (!GetDataInfo(name, info) || info.data_size == 0) return {};
  os::RegValue value;
  if (QueryValue(name, info.data_size, &value) != os::kErrorSuccess) GetDataError(name);
  if (value.type != os::kRegMultiSz) ReadError(name);
  std::u16string all = Utf16LeToString(value.data);
  std::u16string out;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(u'\0', start);
    if (end == std::u16string::npos) end = all.size();
    if (end == start) break;  // the empty string that ends the list
    out.append(all, start, end - start);
    out += u'\r';
    start = end + 1;
  }
  return out;
}

void RegistryAccess::PutData(const std::u16string& name, uint32_t type, std::span<const uint8_t> data) {
  if (os::Registry().SetRegValue(current_key_, name, type, data) != os::kErrorSuccess) {
    throw ERegistryException(Quoted("Failed to set data for '%s'", name));
  }
}

void RegistryAccess::WriteString(const std::u16string& name, const std::u16string& value) {
  PutData(name, os::kRegSz, TextBytes(value));
}

void RegistryAccess::WriteExpandString(const std::u16string& name, const std::u16string& value) {
  PutData(name, os::kRegExpandSz, TextBytes(value));
}

// Stored as 4 little-endian bytes of type DWORD. A negative value keeps its two's-complement bits,
// so ReadInteger returns it unchanged.
void RegistryAccess::WriteInteger(const std::u16string& name, int32_t value) {
  uint8_t bytes[4];
  StoreLittleEndian(bytes, static_cast<uint32_t>(value), 4);
  PutData(name, os::kRegDword, bytes);
}

void RegistryAccess::WriteBool(const std::u16string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

// Least significant byte first, as REG_BINARY, matching what ReadEightBytes decodes.
void RegistryAccess::WriteEightBytes(const std::u16string& name, uint64_t bits) {
  uint8_t bytes[8];
  for (auto& byte : bytes) {
    byte = static_cast<uint8_t>(bits);
    bits >>= 8;
  }
  PutData(name, os::kRegBinary, bytes);
}

void RegistryAccess::WriteFloat(const std::u16string& name, double value) {
  WriteEightBytes(name, std::bit_cast<uint64_t>(value));
}
void RegistryAccess::WriteDateTime(const std::u16string& name, double value) { WriteFloat(name, value); }
void RegistryAccess::WriteDate(const std::u16string& name, double value) { WriteFloat(name, value); }
void RegistryAccess::WriteTime(const std::u16string& name, double value) { WriteFloat(name, value); }

// Scaled to ten-thousandths and rounded: 1.23456 becomes 12346. The bound keeps the value below
// the int64 limit (about 9.22e18) so the cast is defined, and NaN fails the negated test too.
void RegistryAccess::WriteCurrency(const std::u16string& name, double value) {
  double scaled = std::round(value * 10000.0);
  if (!(std::fabs(scaled) < 9.2e18)) throw ERegistryException(Quoted("Failed to set data for '%s'", name));
  WriteEightBytes(name, static_cast<uint64_t>(static_cast<int64_t>(scaled)));
}

void RegistryAccess::WriteBinaryData(const std::u16string& name, std::span<const uint8_t> buffer) {
  PutData(name, os::kRegBinary, buffer);
}

// Each string is followed by a NUL, and TextBytes adds one more, so the list ends in two NULs. An
// empty entry would end the list early when read back by ReadMULTISZString.
void RegistryAccess::WriteMULTISZString(const std::u16string& name, const std::vector<std::u16string>& value) {
  std::u16string all;
  for (const auto& line : value) {
    all += line;
    all += u'\0';
  }
  PutData(name, os::kRegMultiSz, TextBytes(all));
}

// Does nothing when `old_name` is absent or `new_name` already exists. Type and bytes are copied,
// and the old value is deleted before the new one is written.
void RegistryAccess::RenameValue(const std::u16string& old_name, const std::u16string& new_name) {
  if (!ValueExists(old_name) || ValueExists(new_name)) return;
  RegistryValueInfo info;
  if (!GetDataInfo(old_name, info)) return;
  os::RegValue value;
  if (QueryValue(old_name, info.data_size, &value) != os::kErrorSuccess) GetDataError(old_name);
  DeleteValue(old_name);
  PutData(new_name, value.type, value.data);
}

// Copies values, then subkeys recursively, to at most kMaxKeyDepth levels. Any item that cannot be
// read, opened or created is skipped without an error. Source subkeys open with read rights and
// targets with full access, both using the current view bits.
void RegistryAccess::CopyKeyContent(os::RegKey source, os::RegKey target, int depth) {
  auto& os = os::Registry();
  os::RegKeyInfo info;
  if (depth > kMaxKeyDepth || os.QueryRegKeyInfo(source, &info) != os::kErrorSuccess) return;
  for (uint32_t i = 0; i < info.values; ++i) {
    std::u16string name;
    os::RegValue value;
    if (os.EnumRegValue(source, i, info.max_value_name_len + 1, &name) == os::kErrorSuccess &&
        os.QueryRegValue(source, name, info.max_value_len, &value) == os::kErrorSuccess) {
      os.SetRegValue(target, name, value.type, value.data);
    }
  }
  for (uint32_t i = 0; i < info.sub_keys; ++i) {
    std::u16string name;
    if (os.EnumRegKey(source, i, info.max_sub_key_len + 1, &name) != os::kErrorSuccess) continue;
    os::RegKey source_sub = 0;
    os::RegKey target_sub = 0;
    if (os.OpenRegKey(source, name, os::kKeyRead | (access_ & os::kKeyWow64Views), &source_sub) != os::kErrorSuccess) {
      continue;
    }
    if (os.CreateRegKey(target, name, os::kKeyAllAccess | (access_ & os::kKeyWow64Views), &target_sub) ==
        os::kErrorSuccess) {
      CopyKeyContent(source_sub, target_sub, depth + 1);
      os.CloseRegKey(target_sub);
    }
    os.CloseRegKey(source_sub);
  }
}

// Does nothing unless `old_name` exists and `new_name` does not. The source handle is closed on
// both the normal path and the exception path. The old key is deleted only when a target could be
// opened.
void RegistryAccess::MoveKey(const std::u16string& old_name, const std::u16string& new_name, bool delete_old) {
  if (!KeyExists(old_name) || KeyExists(new_name)) return;
  auto& os = os::Registry();
  os::RegKey source = GetKey(old_name);
  if (source == 0) return;
  try {
    CreateKey(new_name);
    os::RegKey target = GetKey(new_name);
    if (target != 0) {
      CopyKeyContent(source, target, 0);
      os.CloseRegKey(target);
      if (delete_old) DeleteKey(old_name);
    }
  } catch (...) {
    os.CloseRegKey(source);
    throw;
  }
  os.CloseRegKey(source);
}

// Connects to the same root key on the named machine, adopts it as root, and marks it to be closed
// later by SetRootKey or the destructor.
bool RegistryAccess::RegistryConnect(const std::u16string& unc_name) {
  os::RegKey connected = 0;
  if (os::Registry().ConnectRegistry(unc_name, root_key_, &connected) != os::kErrorSuccess) return false;
  SetRootKey(connected);
  close_root_key_ = true;
  return true;
}

// Acts on the root key directly; the current key plays no part.
bool RegistryAccess::LoadKey(const std::u16string& key, const std::u16string& file_name) {
  return os::Registry().LoadRegHive(root_key_, WithoutLeadingDelimiter(key), file_name) == os::kErrorSuccess;
}

bool RegistryAccess::UnLoadKey(const std::u16string& key) {
  return os::Registry().UnloadRegHive(root_key_, WithoutLeadingDelimiter(key)) == os::kErrorSuccess;
}

// Opens the key through GetKey with access_ and closes it after restoring. Returns false when it
// cannot be opened.
bool RegistryAccess::RestoreKey(const std::u16string& key, const std::u16string& file_name) {
  os::RegKey handle = GetKey(key);
  if (handle == 0) return false;
  bool ok = os::Registry().RestoreRegKey(handle, file_name, 0) == os::kErrorSuccess;
  os::Registry().CloseRegKey(handle);
  return ok;
}

// Unlike LoadKey, resolves `key` against the base key, so relative names work under an open key.
bool RegistryAccess::ReplaceKey(const std::u16string& key, const std::u16string& file_name,
                           const std::u16string& back_up_file_name) {
  return os::Registry().ReplaceRegKey(GetBaseKey(IsRelative(key)), WithoutLeadingDelimiter(key), file_name,
                                     back_up_file_name) == os::kErrorSuccess;
}

// Opens the key like RestoreKey, saves it to the file, and closes the handle.
bool RegistryAccess::SaveKey(const std::u16string& key, const std::u16string& file_name) {
  os::RegKey handle = GetKey(key);
  if (handle == 0) return false;
  bool ok = os::Registry().SaveRegKey(handle, file_name) == os::kErrorSuccess;
  os::Registry().CloseRegKey(handle);
  return ok;
}

}  // namespace zvxpp
