// `TRegistry`: a root, at most one open key and an access mask (which may
// carry a 32/64-bit view), with typed reads and writes of the open key's
// values. Opening operations answer false; typed reads and writes raise
// `ERegistryException`, which callers that must not fail catch.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace zvxpp {

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = TRegDataType::rdUnknown;
  uint32_t DataSize = 0;
};

struct TRegKeyInfo {
  uint32_t NumSubKeys = 0;
  uint32_t MaxSubKeyLen = 0;
  uint32_t NumValues = 0;
  uint32_t MaxValueLen = 0;
  uint32_t MaxDataLen = 0;
  uint64_t FileTime = 0;
};

class ERegistryException : public std::exception {
 public:
  explicit ERegistryException(std::u16string message);
  const std::u16string& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

class TRegistry {
 public:
  // Root HKEY_CURRENT_USER, access KEY_ALL_ACCESS, lazy write.
  TRegistry();
  explicit TRegistry(uint32_t AAccess);
  // Closes the open key and a root connected to another computer.
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  os::RegKey CurrentKey() const { return FCurrentKey; }
  const std::u16string& CurrentPath() const { return FCurrentPath; }
  bool LazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool value) { FLazyWrite = value; }
  os::RegKey RootKey() const { return FRootKey; }
  // Closes the open key when the root changes.
  void SetRootKey(os::RegKey Value);
  uint32_t Access() const { return FAccess; }
  void SetAccess(uint32_t value) { FAccess = value; }
  uint32_t LimitBufferSize() const { return FnLimitBufferSize; }
  void SetLimitBufferSize(uint32_t value) { FnLimitBufferSize = value; }

  // Key paths beginning with "\" start at the root; others below the open
  // key when there is one.
  bool OpenKey(const std::u16string& Key, bool CanCreate);
  // Tries read, then read-control with query and enumerate, then query
  // alone (each with the view bits of Access); the first that opens becomes
  // Access.
  bool OpenKeyReadOnly(const std::u16string& Key);
  void CloseKey();
  // Raises "Failed to create key %s".
  void CreateKey(const std::u16string& Key);
  // Deletes the key with all its subkeys.
  bool DeleteKey(const std::u16string& Key);
  bool DeleteValue(const std::u16string& Name);
  bool KeyExists(const std::u16string& Key);
  bool ValueExists(const std::u16string& Name);
  bool HasSubKeys();
  bool GetKeyInfo(TRegKeyInfo& Value);
  bool GetDataInfo(const std::u16string& ValueName, TRegDataInfo& Value);
  // -1 when the value is missing.
  int32_t GetDataSize(const std::u16string& ValueName);
  // rdUnknown when the value is missing.
  TRegDataType GetDataType(const std::u16string& ValueName);
  // Subkey names without "wow6432node"; empty for a key with more than
  // 500000 subkeys; a name longer than 2047 characters is left out.
  void GetKeyNames(std::vector<std::u16string>& Strings);
  void GetValueNames(std::vector<std::u16string>& Strings);
  // Strings as they are; integers in decimal or as dword:XXXXXXXX; other
  // types as hexadecimal bytes joined by "," (after "hex:" with the prefix).
  std::u16string GetDataAsString(const std::u16string& ValueName, bool PrefixType = false);

  // Empty for a missing or empty value; raises "Invalid data type for '%s'"
  // for a value that is no string (an expandable string is not expanded).
  std::u16string ReadString(const std::u16string& Name);
  // REG_DWORD (signed) or REG_QWORD; raises for anything else.
  int64_t ReadInteger(const std::u16string& Name);
  bool ReadBool(const std::u16string& Name);
  // 8 bytes of REG_BINARY; raises for anything else.
  double ReadFloat(const std::u16string& Name);
  double ReadCurrency(const std::u16string& Name);
  double ReadDateTime(const std::u16string& Name);
  double ReadDate(const std::u16string& Name);
  double ReadTime(const std::u16string& Name);
  // The value's size (0 when missing); raises when the type is neither
  // binary nor unknown or `Buffer` is too small.
  int32_t ReadBinaryData(const std::u16string& Name, std::span<uint8_t> Buffer);
  // Each string followed by a CR.
  std::u16string ReadMULTISZString(const std::u16string& Name);

  // Writes raise "Failed to set data for '%s'" when refused.
  void WriteString(const std::u16string& Name, const std::u16string& Value);
  void WriteExpandString(const std::u16string& Name, const std::u16string& Value);
  void WriteInteger(const std::u16string& Name, int32_t Value);
  void WriteBool(const std::u16string& Name, bool Value);
  void WriteFloat(const std::u16string& Name, double Value);
  // Stored as the 64-bit count of ten-thousandths.
  void WriteCurrency(const std::u16string& Name, double Value);
  void WriteDateTime(const std::u16string& Name, double Value);
  void WriteDate(const std::u16string& Name, double Value);
  void WriteTime(const std::u16string& Name, double Value);
  void WriteBinaryData(const std::u16string& Name, std::span<const uint8_t> Buffer);
  void WriteMULTISZString(const std::u16string& Name, const std::vector<std::u16string>& Value);

  // When no value has the new name: moves the old value (type and bytes).
  void RenameValue(const std::u16string& OldName, const std::u16string& NewName);
  // When the source exists and the target does not: copies all values and
  // subkeys, then deletes the source when `Delete` is set.
  void MoveKey(const std::u16string& OldName, const std::u16string& NewName, bool Delete);

  // Makes the given computer's root (of the same name) the root.
  bool RegistryConnect(const std::u16string& UNCName);
  bool LoadKey(const std::u16string& Key, const std::u16string& FileName);
  bool UnLoadKey(const std::u16string& Key);
  bool RestoreKey(const std::u16string& Key, const std::u16string& FileName);
  bool ReplaceKey(const std::u16string& Key, const std::u16string& FileName, const std::u16string& BackUpFileName);
  bool SaveKey(const std::u16string& Key, const std::u16string& FileName);

 private:
  os::RegKey GetBaseKey(bool Relative) const;
  // Opens `Key` with FAccess without making it current; 0 on failure.
  os::RegKey GetKey(const std::u16string& Key);
  void ChangeKey(os::RegKey Value, const std::u16string& Path);
  // Reads the value of `Name` into `value`; 0 or an error code.
  uint32_t QueryValue(const std::u16string& Name, uint32_t capacity, os::RegValue* value);
  void PutData(const std::u16string& Name, uint32_t type, std::span<const uint8_t> data);
  double ReadEightBytes(const std::u16string& Name);
  void WriteEightBytes(const std::u16string& Name, uint64_t bits);
  void ListNames(bool values, std::vector<std::u16string>& Strings);
  // Copies the values and subkeys of `source` into `target`, recursively.
  void CopyKeyContent(os::RegKey source, os::RegKey target, int depth);

  os::RegKey FCurrentKey = 0;
  os::RegKey FRootKey = os::kHkeyCurrentUser;
  bool FLazyWrite = true;
  std::u16string FCurrentPath;
  bool FCloseRootKey = false;
  uint32_t FAccess = os::kKeyAllAccess;
  uint32_t FnLimitBufferSize = 0;
};

// Whether registry views can be chosen on this system (set by every
// TRegistry construction).
bool RegistryViewsSupported();

}  // namespace zvxpp
