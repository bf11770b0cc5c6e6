// `RegistryAccess`: a root, at most one open key and an access mask (which may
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

enum class RegistryValueType { kUnknown, kString, kExpandString, kInteger, kBinary };

struct RegistryValueInfo {
  RegistryValueType value_type = RegistryValueType::kUnknown;
  uint32_t data_size = 0;
};

struct RegistryKeyInfo {
  uint32_t num_sub_keys = 0;
  uint32_t max_sub_key_len = 0;
  uint32_t num_values = 0;
  uint32_t max_value_len = 0;
  uint32_t max_data_len = 0;
  uint64_t file_time = 0;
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

class RegistryAccess {
 public:
  // Root HKEY_CURRENT_USER, access KEY_ALL_ACCESS, lazy write.
  RegistryAccess();
  explicit RegistryAccess(uint32_t access);
  // Closes the open key and a root connected to another computer.
  ~RegistryAccess();
  RegistryAccess(const RegistryAccess&) = delete;
  RegistryAccess& operator=(const RegistryAccess&) = delete;

  os::RegKey CurrentKey() const { return current_key_; }
  const std::u16string& CurrentPath() const { return current_path_; }
  bool LazyWrite() const { return lazy_write_; }
  void SetLazyWrite(bool value) { lazy_write_ = value; }
  os::RegKey RootKey() const { return root_key_; }
  // Closes the open key when the root changes.
  void SetRootKey(os::RegKey value);
  uint32_t Access() const { return access_; }
  void SetAccess(uint32_t value) { access_ = value; }
  uint32_t LimitBufferSize() const { return limit_buffer_size_; }
  void SetLimitBufferSize(uint32_t value) { limit_buffer_size_ = value; }

  // Key paths beginning with "\" start at the root; others below the open
  // key when there is one.
  bool OpenKey(const std::u16string& key, bool can_create);
  // Tries read, then read-control with query and enumerate, then query
  // alone (each with the view bits of Access); the first that opens becomes
  // Access.
  bool OpenKeyReadOnly(const std::u16string& key);
  void CloseKey();
  // Raises "Failed to create key %s".
  void CreateKey(const std::u16string& key);
  // Deletes the key with all its subkeys.
  bool DeleteKey(const std::u16string& key);
  bool DeleteValue(const std::u16string& name);
  bool KeyExists(const std::u16string& key);
  bool ValueExists(const std::u16string& name);
  bool HasSubKeys();
  bool GetKeyInfo(RegistryKeyInfo& value);
  bool GetDataInfo(const std::u16string& value_name, RegistryValueInfo& value);
  // -1 when the value is missing.
  int32_t GetDataSize(const std::u16string& value_name);
  // kUnknown when the value is missing.
  RegistryValueType GetDataType(const std::u16string& value_name);
  // Subkey names without "wow6432node"; empty for a key with more than
  // 500000 subkeys; a name longer than 2047 characters is left out.
  void GetKeyNames(std::vector<std::u16string>& strings);
  void GetValueNames(std::vector<std::u16string>& strings);
  // Strings as they are; integers in decimal or as dword:XXXXXXXX; other
  // types as hexadecimal bytes joined by "," (after "hex:" with the prefix).
  std::u16string GetDataAsString(const std::u16string& value_name, bool prefix_type = false);

  // Empty for a missing or empty value; raises "Invalid data type for '%s'"
  // for a value that is no string (an expandable string is not expanded).
  std::u16string ReadString(const std::u16string& name);
  // REG_DWORD (signed) or REG_QWORD; raises for anything else.
  int64_t ReadInteger(const std::u16string& name);
  bool ReadBool(const std::u16string& name);
  // 8 bytes of REG_BINARY; raises for anything else.
  double ReadFloat(const std::u16string& name);
  double ReadCurrency(const std::u16string& name);
  double ReadDateTime(const std::u16string& name);
  double ReadDate(const std::u16string& name);
  double ReadTime(const std::u16string& name);
  // The value's size (0 when missing); raises when the type is neither
  // binary nor unknown or `Buffer` is too small.
  int32_t ReadBinaryData(const std::u16string& name, std::span<uint8_t> buffer);
  // Each string followed by a CR.
  std::u16string ReadMULTISZString(const std::u16string& name);

  // Writes raise "Failed to set data for '%s'" when refused.
  void WriteString(const std::u16string& name, const std::u16string& value);
  void WriteExpandString(const std::u16string& name, const std::u16string& value);
  void WriteInteger(const std::u16string& name, int32_t value);
  void WriteBool(const std::u16string& name, bool value);
  void WriteFloat(const std::u16string& name, double value);
  // Stored as the 64-bit count of ten-thousandths.
  void WriteCurrency(const std::u16string& name, double value);
  void WriteDateTime(const std::u16string& name, double value);
  void WriteDate(const std::u16string& name, double value);
  void WriteTime(const std::u16string& name, double value);
  void WriteBinaryData(const std::u16string& name, std::span<const uint8_t> buffer);
  void WriteMULTISZString(const std::u16string& name, const std::vector<std::u16string>& value);

  // When no value has the new name: moves the old value (type and bytes).
  void RenameValue(const std::u16string& old_name, const std::u16string& new_name);
  // When the source exists and the target does not: copies all values and
  // subkeys, then deletes the source when `Delete` is set.
  void MoveKey(const std::u16string& old_name, const std::u16string& new_name, bool delete_old);

  // Makes the given computer's root (of the same name) the root.
  bool RegistryConnect(const std::u16string& unc_name);
  bool LoadKey(const std::u16string& key, const std::u16string& file_name);
  bool UnLoadKey(const std::u16string& key);
  bool RestoreKey(const std::u16string& key, const std::u16string& file_name);
  bool ReplaceKey(const std::u16string& key, const std::u16string& file_name, const std::u16string& back_up_file_name);
  bool SaveKey(const std::u16string& key, const std::u16string& file_name);

 private:
  os::RegKey GetBaseKey(bool relative) const;
  // Opens `Key` with access_ without making it current; 0 on failure.
  os::RegKey GetKey(const std::u16string& key);
  void ChangeKey(os::RegKey value, const std::u16string& path);
  // Reads the value of `Name` into `value`; 0 or an error code.
  uint32_t QueryValue(const std::u16string& name, uint32_t capacity, os::RegValue* value);
  void PutData(const std::u16string& name, uint32_t type, std::span<const uint8_t> data);
  double ReadEightBytes(const std::u16string& name);
  void WriteEightBytes(const std::u16string& name, uint64_t bits);
  void ListNames(bool values, std::vector<std::u16string>& strings);
  // Copies the values and subkeys of `source` into `target`, recursively.
  void CopyKeyContent(os::RegKey source, os::RegKey target, int depth);

  os::RegKey current_key_ = 0;
  os::RegKey root_key_ = os::kHkeyCurrentUser;
  bool lazy_write_ = true;
  std::u16string current_path_;
  bool close_root_key_ = false;
  uint32_t access_ = os::kKeyAllAccess;
  uint32_t limit_buffer_size_ = 0;
};

// Whether registry views can be chosen on this system (set by every
// RegistryAccess construction).
bool RegistryViewsSupported();

}  // namespace zvxpp
