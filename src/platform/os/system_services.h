// The system services for INI files, the registry and system information,
// declared once. Each backend defines them (posix/posix_*.cc or
// win32/win32_*.cc; CMake builds one of the two) and its Os derives from
// this class.
#pragma once

#include "platform/os/os.h"

namespace zvxpp::os {

// Every member overrides Os and the class holds no state of its own, so code holding an Os reaches
// whichever backend was built without knowing which.
class SystemServices : public Os {
 public:
  uint32_t FileAttributes(const std::u16string& path) override;
  bool ChangeFileAttributes(const std::u16string& path, uint32_t attributes) override;
  // Win32Files in win32_files.cc overrides a FileService member of this signature: there
  // kCreateNew opens with CREATE_NEW, so an existing file fails the call, any other mode truncates
  // through CREATE_ALWAYS, and the bytes are flushed before success is returned.
  Status WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, WriteMode mode) override;
  // The same-named FileService member in win32_files.cc first gives `from` the access list of an
  // existing `to`, then tries ReplaceFileW and falls back to MoveFileExW with write-through.
  Status ReplaceExistingFile(const std::u16string& from, const std::u16string& to) override;
  // Win32Files hands a call of this signature to AcquireWin32FileLock, passing the path and
  // timeout unchanged.
  std::unique_ptr<FileLock> AcquireFileLock(const std::u16string& path, uint32_t timeout_ms) override;
  std::u16string DecodeAnsi(std::span<const uint8_t> bytes) override;
  std::u16string UpperCase(std::u16string_view text) override;

  std::u16string ExpandEnvironment(const std::u16string& text) override;
  std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override;
  std::u16string ShellFolderPath(uintptr_t owner_window, int32_t csidl) override;
  std::u16string LongPathName(const std::u16string& path) override;
  std::u16string CombinePath(const std::u16string& dir, const std::u16string& file) override;

  std::optional<OsVersion> GetVersion() override;
  uint16_t NativeProcessorArchitecture() override;
  std::optional<bool> IsWow64Process() override;
  std::optional<std::u16string> UserName() override;
  std::u16string SystemModulePath() override;
  std::u16string DecimalSeparator() override;
  bool FarEastLocale() override;

  // Registry members return a numeric error code rather than a Status, with the same signatures
  // that EmulatedRegistry overrides from RegistryService.
  uint32_t OpenRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) override;
  uint32_t CreateRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) override;
  uint32_t CloseRegKey(RegKey key) override;
  uint32_t FlushRegKey(RegKey key) override;
  uint32_t QueryRegValueInfo(RegKey key, const std::u16string& name, uint32_t* type, uint32_t* size) override;
  uint32_t QueryRegValue(RegKey key, const std::u16string& name, uint32_t capacity, RegValue* value) override;
  uint32_t SetRegValue(RegKey key, const std::u16string& name, uint32_t type,
                       std::span<const uint8_t> data) override;
  uint32_t DeleteRegValue(RegKey key, const std::u16string& name) override;
  uint32_t DeleteRegKey(RegKey key, const std::u16string& sub_key, uint32_t view_bits, bool view_aware) override;
  uint32_t EnumRegKey(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) override;
  uint32_t EnumRegValue(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) override;
  uint32_t QueryRegKeyInfo(RegKey key, RegKeyInfo* info) override;
  uint32_t ConnectRegistry(const std::u16string& machine, RegKey root, RegKey* result) override;
  // EmulatedRegistry answers this call and the four below it with kErrorPrivilegeNotHeld whatever
  // the arguments.
  uint32_t LoadRegHive(RegKey key, const std::u16string& sub_key, const std::u16string& file) override;
  uint32_t UnloadRegHive(RegKey key, const std::u16string& sub_key) override;
  uint32_t RestoreRegKey(RegKey key, const std::u16string& file, uint32_t flags) override;
  uint32_t ReplaceRegKey(RegKey key, const std::u16string& sub_key, const std::u16string& new_file,
                         const std::u16string& old_file) override;
  uint32_t SaveRegKey(RegKey key, const std::u16string& file) override;
};

}  // namespace zvxpp::os
