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

constexpr uint32_t kReadControlQueryEnumerate = os::kReadControl | os::kKeyQueryValue | os::kKeyEnumerateSubKeys;
constexpr uint32_t kMaxSubKeysListed = 500000;
constexpr uint32_t kMaxNameBuffer = 2048;
// The registry nests keys at most 512 levels deep.
constexpr int kMaxKeyDepth = 512;

std::atomic<bool> g_views_supported{false};

void UpdateViewsSupported() {
  auto version = os::System().GetVersion();
  uint32_t major = version ? version->major : 0;
  bool supported = major >= 6 || (major == 5 && IsWow64()) || (major < 6 && GetOSName() == u"Windows 2003 Server");
  g_views_supported.store(supported, std::memory_order_relaxed);
}

TRegDataType DataTypeToRegData(uint32_t type) {
  switch (type) {
    case os::kRegSz: return TRegDataType::rdString;
    case os::kRegExpandSz: return TRegDataType::rdExpandString;
    case os::kRegDword: return TRegDataType::rdInteger;
    case os::kRegBinary: return TRegDataType::rdBinary;
    default: return TRegDataType::rdUnknown;
  }
}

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

bool IsRelative(const std::u16string& key) { return key.empty() || key[0] != u'\\'; }

std::u16string WithoutLeadingDelimiter(const std::u16string& key) {
  return IsRelative(key) ? key : key.substr(1);
}

std::vector<uint8_t> TextBytes(std::u16string_view text) {
  std::string bytes = StringToUtf16Le(text);
  bytes.append(2, '\0');
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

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

ERegistryException::ERegistryException(std::u16string message)
    : message_(std::move(message)), utf8_(Utf16ToUtf8(message_)) {}

bool RegistryViewsSupported() { return g_views_supported.load(std::memory_order_relaxed); }

TRegistry::TRegistry() { UpdateViewsSupported(); }

TRegistry::TRegistry(uint32_t AAccess) : TRegistry() { FAccess = AAccess; }

TRegistry::~TRegistry() {
  CloseKey();
  if (FCloseRootKey) os::Registry().CloseRegKey(FRootKey);
}

void TRegistry::SetRootKey(os::RegKey Value) {
  if (FRootKey == Value) return;
  if (FCloseRootKey) {
    os::Registry().CloseRegKey(FRootKey);
    FCloseRootKey = false;
  }
  FRootKey = Value;
  CloseKey();
}

os::RegKey TRegistry::GetBaseKey(bool Relative) const {
  return FCurrentKey == 0 || !Relative ? FRootKey : FCurrentKey;
}

void TRegistry::ChangeKey(os::RegKey Value, const std::u16string& Path) {
  CloseKey();
  FCurrentKey = Value;
  FCurrentPath = Path;
}

os::RegKey TRegistry::GetKey(const std::u16string& Key) {
  os::RegKey result = 0;
  bool relative = IsRelative(Key);
  if (os::Registry().OpenRegKey(GetBaseKey(relative), WithoutLeadingDelimiter(Key), FAccess, &result) !=
      os::kErrorSuccess) {
    return 0;
  }
  return result;
}

bool TRegistry::OpenKey(const std::u16string& Key, bool CanCreate) {
  auto& os = os::Registry();
  bool relative = IsRelative(Key);
  std::u16string path = WithoutLeadingDelimiter(Key);
  os::RegKey opened = 0;
  uint32_t error = !CanCreate || path.empty() ? os.OpenRegKey(GetBaseKey(relative), path, FAccess, &opened)
                                              : os.CreateRegKey(GetBaseKey(relative), path, FAccess, &opened);
  if (error != os::kErrorSuccess) return false;
  if (FCurrentKey != 0 && relative) path = FCurrentPath + u"\\" + path;
  ChangeKey(opened, path);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::u16string& Key) {
  auto& os = os::Registry();
  bool relative = IsRelative(Key);
  std::u16string path = WithoutLeadingDelimiter(Key);
  uint32_t views = FAccess & os::kKeyWow64Views;
  for (uint32_t rights : {os::kKeyRead, kReadControlQueryEnumerate, os::kKeyQueryValue}) {
    os::RegKey opened = 0;
    if (os.OpenRegKey(GetBaseKey(relative), path, rights | views, &opened) == os::kErrorSuccess) {
      FAccess = rights | views;
      if (FCurrentKey != 0 && relative) path = FCurrentPath + u"\\" + path;
      ChangeKey(opened, path);
      return true;
    }
  }
  return false;
}

void TRegistry::CloseKey() {
  if (FCurrentKey == 0) return;
  auto& os = os::Registry();
  if (!FLazyWrite) os.FlushRegKey(FCurrentKey);
  os.CloseRegKey(FCurrentKey);
  FCurrentKey = 0;
  FCurrentPath.clear();
}

void TRegistry::CreateKey(const std::u16string& Key) {
  auto& os = os::Registry();
  os::RegKey created = 0;
  if (os.CreateRegKey(GetBaseKey(IsRelative(Key)), WithoutLeadingDelimiter(Key), os::kKeyAllAccess, &created) !=
      os::kErrorSuccess) {
    throw ERegistryException(Quoted("Failed to create key %s", Key));
  }
  os.CloseRegKey(created);
}

bool TRegistry::DeleteKey(const std::u16string& Key) {
  auto& os = os::Registry();
  bool relative = IsRelative(Key);
  os::RegKey old_key = FCurrentKey;
  os::RegKey doomed = GetKey(Key);
  if (doomed != 0) {
    // Subkeys first, deepest first, from the last index down.
    FCurrentKey = doomed;
    TRegKeyInfo info;
    try {
      if (GetKeyInfo(info)) {
        for (uint32_t i = info.NumSubKeys; i > 0; --i) {
          std::u16string name;
          if (os.EnumRegKey(doomed, i - 1, info.MaxSubKeyLen + 1, &name) == os::kErrorSuccess) DeleteKey(name);
        }
      }
    } catch (...) {
      FCurrentKey = old_key;
      os.CloseRegKey(doomed);
      throw;
    }
    FCurrentKey = old_key;
    os.CloseRegKey(doomed);
  }
  return os.DeleteRegKey(GetBaseKey(relative), WithoutLeadingDelimiter(Key), FAccess & os::kKeyWow64Views,
                         RegistryViewsSupported()) == os::kErrorSuccess;
}

bool TRegistry::DeleteValue(const std::u16string& Name) {
  return os::Registry().DeleteRegValue(FCurrentKey, Name) == os::kErrorSuccess;
}

bool TRegistry::KeyExists(const std::u16string& Key) {
  uint32_t saved = FAccess;
  FAccess = kReadControlQueryEnumerate | (saved & os::kKeyWow64Views);
  os::RegKey opened = GetKey(Key);
  FAccess = saved;
  if (opened == 0) return false;
  os::Registry().CloseRegKey(opened);
  return true;
}

bool TRegistry::ValueExists(const std::u16string& Name) {
  TRegDataInfo info;
  return GetDataInfo(Name, info);
}

bool TRegistry::HasSubKeys() {
  TRegKeyInfo info;
  return GetKeyInfo(info) && info.NumSubKeys > 0;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Value) {
  Value = TRegKeyInfo{};
  os::RegKeyInfo info;
  if (os::Registry().QueryRegKeyInfo(FCurrentKey, &info) != os::kErrorSuccess) return false;
  Value.NumSubKeys = info.sub_keys;
  Value.MaxSubKeyLen = info.max_sub_key_len;
  Value.NumValues = info.values;
  Value.MaxValueLen = info.max_value_name_len;
  Value.MaxDataLen = info.max_value_len;
  Value.FileTime = info.last_write_time;
  if (os::System().FarEastLocale()) {
    Value.MaxSubKeyLen *= 2;
    Value.MaxValueLen *= 2;
  }
  return true;
}

bool TRegistry::GetDataInfo(const std::u16string& ValueName, TRegDataInfo& Value) {
  Value = TRegDataInfo{};
  uint32_t type = 0;
  uint32_t size = 0;
  if (os::Registry().QueryRegValueInfo(FCurrentKey, ValueName, &type, &size) != os::kErrorSuccess) return false;
  Value.RegData = DataTypeToRegData(type);
  Value.DataSize = size;
  return true;
}

int32_t TRegistry::GetDataSize(const std::u16string& ValueName) {
  TRegDataInfo info;
  if (!GetDataInfo(ValueName, info)) return -1;
  return info.DataSize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.DataSize);
}

TRegDataType TRegistry::GetDataType(const std::u16string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.RegData : TRegDataType::rdUnknown;
}

void TRegistry::ListNames(bool values, std::vector<std::u16string>& Strings) {
  Strings.clear();
  TRegKeyInfo info;
  if (!GetKeyInfo(info)) return;
  uint32_t count = values ? info.NumValues : info.NumSubKeys;
  if (count > kMaxSubKeysListed) return;
  uint32_t longest = values ? info.MaxValueLen : info.MaxSubKeyLen;
  uint32_t capacity = longest + 1 < kMaxNameBuffer ? longest + 1 : kMaxNameBuffer;
  auto& os = os::Registry();
  for (uint32_t i = 0; i < count; ++i) {
    std::u16string name;
    uint32_t error = values ? os.EnumRegValue(FCurrentKey, i, capacity, &name)
                            : os.EnumRegKey(FCurrentKey, i, capacity, &name);
    if (error != os::kErrorSuccess) continue;
    if (!values) {
      std::u16string_view trimmed = name;
      while (!trimmed.empty() && trimmed.front() <= u' ') trimmed.remove_prefix(1);
      while (!trimmed.empty() && trimmed.back() <= u' ') trimmed.remove_suffix(1);
      if (EqualsIgnoreCase(trimmed, u"wow6432node")) continue;
    }
    Strings.push_back(std::move(name));
  }
}

void TRegistry::GetKeyNames(std::vector<std::u16string>& Strings) { ListNames(/*values=*/false, Strings); }

void TRegistry::GetValueNames(std::vector<std::u16string>& Strings) { ListNames(/*values=*/true, Strings); }

std::u16string TRegistry::GetDataAsString(const std::u16string& ValueName, bool PrefixType) {
  TRegDataInfo info;
  if (!GetDataInfo(ValueName, info) || info.DataSize == 0) return {};
  switch (info.RegData) {
    case TRegDataType::rdString:
    case TRegDataType::rdExpandString:
      return ReadString(ValueName);
    case TRegDataType::rdInteger: {
      int64_t value = ReadInteger(ValueName);
      if (!PrefixType) return Decimal(value);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(static_cast<uint32_t>(value)));
      return u"dword:" + AsciiToUtf16(hex);
    }
    case TRegDataType::rdBinary:
    case TRegDataType::rdUnknown: {
      os::RegValue value;
      if (QueryValue(ValueName, info.DataSize, &value) != os::kErrorSuccess) GetDataError(ValueName);
      return (PrefixType ? u"hex:" : u"") + HexBytes(value.data);
    }
  }
  return {};
}

uint32_t TRegistry::QueryValue(const std::u16string& Name, uint32_t capacity, os::RegValue* value) {
  return os::Registry().QueryRegValue(FCurrentKey, Name, capacity, value);
}

std::u16string TRegistry::ReadString(const std::u16string& Name) {
  int32_t size = GetDataSize(Name);
  if (size <= 0) return {};
  uint32_t capacity = FnLimitBufferSize != 0 ? FnLimitBufferSize : static_cast<uint32_t>(size);
  os::RegValue value;
  uint32_t error = QueryValue(Name, capacity, &value);
  TRegDataType type = DataTypeToRegData(value.type);
  if (type != TRegDataType::rdString && type != TRegDataType::rdExpandString) ReadError(Name);
  if (error != os::kErrorSuccess) return {};
  std::u16string text = Utf16LeToString(value.data);
  size_t terminator = text.find(u'\0');
  if (terminator != std::u16string::npos) text.resize(terminator);
  return text;
}

int64_t TRegistry::ReadInteger(const std::u16string& Name) {
  auto& os = os::Registry();
  uint32_t type = 0;
  uint32_t size = 0;
  uint32_t error = os.QueryRegValueInfo(FCurrentKey, Name, &type, &size);
  if (error != os::kErrorSuccess) ReadError(Name + u"_query Info failed" + Decimal(error));
  os::RegValue value;
  if (type == os::kRegDword) {
    error = QueryValue(Name, 4, &value);
    if (error != os::kErrorSuccess) ReadError(Name + u"_GetDWORD failed" + Decimal(error));
    value.data.resize(4);
    return static_cast<int32_t>(LoadLittleEndian(value.data.data(), 4));
  }
  if (type == os::kRegQword) {
    error = QueryValue(Name, 8, &value);
    if (error != os::kErrorSuccess) ReadError(Name + u"_GetQDWORD failed" + Decimal(error));
    value.data.resize(8);
    return static_cast<int64_t>(LoadLittleEndian64(value.data.data()));
  }
  ReadError(Name + u"_type failed" + Decimal(type));
}

bool TRegistry::ReadBool(const std::u16string& Name) { return ReadInteger(Name) != 0; }

double TRegistry::ReadEightBytes(const std::u16string& Name) {
  os::RegValue value;
  if (QueryValue(Name, 8, &value) != os::kErrorSuccess) {
    if (value.type != os::kRegNone && value.type != os::kRegBinary) ReadError(Name);
    GetDataError(Name);
  }
  if (value.type != os::kRegBinary || value.data.size() != 8) ReadError(Name);
  return std::bit_cast<double>(LoadLittleEndian64(value.data.data()));
}

double TRegistry::ReadFloat(const std::u16string& Name) { return ReadEightBytes(Name); }
double TRegistry::ReadDateTime(const std::u16string& Name) { return ReadEightBytes(Name); }
double TRegistry::ReadDate(const std::u16string& Name) { return ReadEightBytes(Name); }
double TRegistry::ReadTime(const std::u16string& Name) { return ReadEightBytes(Name); }

double TRegistry::ReadCurrency(const std::u16string& Name) {
  double raw = ReadEightBytes(Name);
  return static_cast<double>(std::bit_cast<int64_t>(raw)) / 10000.0;
}

int32_t TRegistry::ReadBinaryData(const std::u16string& Name, std::span<uint8_t> Buffer) {
  TRegDataInfo info;
  if (!GetDataInfo(Name, info)) return 0;
  if ((info.RegData != TRegDataType::rdBinary && info.RegData != TRegDataType::rdUnknown) ||
      info.DataSize > Buffer.size()) {
    ReadError(Name);
  }
  os::RegValue value;
  if (QueryValue(Name, info.DataSize, &value) != os::kErrorSuccess) GetDataError(Name);
  std::copy(value.data.begin(), value.data.end(), Buffer.begin());
  return static_cast<int32_t>(value.data.size());
}

std::u16string TRegistry::ReadMULTISZString(const std::u16string& Name) {
  TRegDataInfo info;
  if (!GetDataInfo(Name, info) || info.DataSize == 0) return {};
  os::RegValue value;
  if (QueryValue(Name, info.DataSize, &value) != os::kErrorSuccess) GetDataError(Name);
  if (value.type != os::kRegMultiSz) ReadError(Name);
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

void TRegistry::PutData(const std::u16string& Name, uint32_t type, std::span<const uint8_t> data) {
  if (os::Registry().SetRegValue(FCurrentKey, Name, type, data) != os::kErrorSuccess) {
    throw ERegistryException(Quoted("Failed to set data for '%s'", Name));
  }
}

void TRegistry::WriteString(const std::u16string& Name, const std::u16string& Value) {
  PutData(Name, os::kRegSz, TextBytes(Value));
}

void TRegistry::WriteExpandString(const std::u16string& Name, const std::u16string& Value) {
  PutData(Name, os::kRegExpandSz, TextBytes(Value));
}

void TRegistry::WriteInteger(const std::u16string& Name, int32_t Value) {
  uint8_t bytes[4];
  StoreLittleEndian(bytes, static_cast<uint32_t>(Value), 4);
  PutData(Name, os::kRegDword, bytes);
}

void TRegistry::WriteBool(const std::u16string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

void TRegistry::WriteEightBytes(const std::u16string& Name, uint64_t bits) {
  uint8_t bytes[8];
  for (auto& byte : bytes) {
    byte = static_cast<uint8_t>(bits);
    bits >>= 8;
  }
  PutData(Name, os::kRegBinary, bytes);
}

void TRegistry::WriteFloat(const std::u16string& Name, double Value) {
  WriteEightBytes(Name, std::bit_cast<uint64_t>(Value));
}
void TRegistry::WriteDateTime(const std::u16string& Name, double Value) { WriteFloat(Name, Value); }
void TRegistry::WriteDate(const std::u16string& Name, double Value) { WriteFloat(Name, Value); }
void TRegistry::WriteTime(const std::u16string& Name, double Value) { WriteFloat(Name, Value); }

void TRegistry::WriteCurrency(const std::u16string& Name, double Value) {
  double scaled = std::round(Value * 10000.0);
  if (!(std::fabs(scaled) < 9.2e18)) throw ERegistryException(Quoted("Failed to set data for '%s'", Name));
  WriteEightBytes(Name, static_cast<uint64_t>(static_cast<int64_t>(scaled)));
}

void TRegistry::WriteBinaryData(const std::u16string& Name, std::span<const uint8_t> Buffer) {
  PutData(Name, os::kRegBinary, Buffer);
}

void TRegistry::WriteMULTISZString(const std::u16string& Name, const std::vector<std::u16string>& Value) {
  std::u16string all;
  for (const auto& line : Value) {
    all += line;
    all += u'\0';
  }
  PutData(Name, os::kRegMultiSz, TextBytes(all));
}

void TRegistry::RenameValue(const std::u16string& OldName, const std::u16string& NewName) {
  if (!ValueExists(OldName) || ValueExists(NewName)) return;
  TRegDataInfo info;
  if (!GetDataInfo(OldName, info)) return;
  os::RegValue value;
  if (QueryValue(OldName, info.DataSize, &value) != os::kErrorSuccess) GetDataError(OldName);
  DeleteValue(OldName);
  PutData(NewName, value.type, value.data);
}

void TRegistry::CopyKeyContent(os::RegKey source, os::RegKey target, int depth) {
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
    if (os.OpenRegKey(source, name, os::kKeyRead | (FAccess & os::kKeyWow64Views), &source_sub) != os::kErrorSuccess) {
      continue;
    }
    if (os.CreateRegKey(target, name, os::kKeyAllAccess | (FAccess & os::kKeyWow64Views), &target_sub) ==
        os::kErrorSuccess) {
      CopyKeyContent(source_sub, target_sub, depth + 1);
      os.CloseRegKey(target_sub);
    }
    os.CloseRegKey(source_sub);
  }
}

void TRegistry::MoveKey(const std::u16string& OldName, const std::u16string& NewName, bool Delete) {
  if (!KeyExists(OldName) || KeyExists(NewName)) return;
  auto& os = os::Registry();
  os::RegKey source = GetKey(OldName);
  if (source == 0) return;
  try {
    CreateKey(NewName);
    os::RegKey target = GetKey(NewName);
    if (target != 0) {
      CopyKeyContent(source, target, 0);
      os.CloseRegKey(target);
      if (Delete) DeleteKey(OldName);
    }
  } catch (...) {
    os.CloseRegKey(source);
    throw;
  }
  os.CloseRegKey(source);
}

bool TRegistry::RegistryConnect(const std::u16string& UNCName) {
  os::RegKey connected = 0;
  if (os::Registry().ConnectRegistry(UNCName, FRootKey, &connected) != os::kErrorSuccess) return false;
  SetRootKey(connected);
  FCloseRootKey = true;
  return true;
}

bool TRegistry::LoadKey(const std::u16string& Key, const std::u16string& FileName) {
  return os::Registry().LoadRegHive(FRootKey, WithoutLeadingDelimiter(Key), FileName) == os::kErrorSuccess;
}

bool TRegistry::UnLoadKey(const std::u16string& Key) {
  return os::Registry().UnloadRegHive(FRootKey, WithoutLeadingDelimiter(Key)) == os::kErrorSuccess;
}

bool TRegistry::RestoreKey(const std::u16string& Key, const std::u16string& FileName) {
  os::RegKey key = GetKey(Key);
  if (key == 0) return false;
  bool ok = os::Registry().RestoreRegKey(key, FileName, 0) == os::kErrorSuccess;
  os::Registry().CloseRegKey(key);
  return ok;
}

bool TRegistry::ReplaceKey(const std::u16string& Key, const std::u16string& FileName,
                           const std::u16string& BackUpFileName) {
  return os::Registry().ReplaceRegKey(GetBaseKey(IsRelative(Key)), WithoutLeadingDelimiter(Key), FileName,
                                     BackUpFileName) == os::kErrorSuccess;
}

bool TRegistry::SaveKey(const std::u16string& Key, const std::u16string& FileName) {
  os::RegKey key = GetKey(Key);
  if (key == 0) return false;
  bool ok = os::Registry().SaveRegKey(key, FileName) == os::kErrorSuccess;
  os::Registry().CloseRegKey(key);
  return ok;
}

}  // namespace zvxpp
