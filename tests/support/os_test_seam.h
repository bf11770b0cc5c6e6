// What tests must do through the system itself, differently per backend:
// one source for the win32 build, one for the posix build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zvxpp::testing {

// Registry values a test stores through the system (the real registry on
// Windows; on posix the ".reg" file that ZVXPP_REGISTRY_FILE names), below
// HKEY_CURRENT_USER\<KeyPath()>. Everything is removed at destruction.
class TestRegistry {
 public:
  TestRegistry();
  ~TestRegistry();
  TestRegistry(const TestRegistry&) = delete;
  TestRegistry& operator=(const TestRegistry&) = delete;

  // "Software\ZVXPP-tests-<process id>".
  const std::u16string& KeyPath() const { return key_path_; }

  // `sub_key` is below KeyPath() (empty: KeyPath() itself); `view` is 0,
  // KEY_WOW64_64KEY or KEY_WOW64_32KEY.
  void SetString(std::u16string_view sub_key, std::u16string_view name, std::u16string_view value,
                 uint32_t view = 0);
  void SetExpandString(std::u16string_view sub_key, std::u16string_view name, std::u16string_view value,
                       uint32_t view = 0);
  void SetDword(std::u16string_view sub_key, std::u16string_view name, uint32_t value, uint32_t view = 0);
  void SetQword(std::u16string_view sub_key, std::u16string_view name, uint64_t value, uint32_t view = 0);
  void SetBinary(std::u16string_view sub_key, std::u16string_view name, const std::vector<uint8_t>& value,
                 uint32_t view = 0);
  // Creates an empty key.
  void AddKey(std::u16string_view sub_key, uint32_t view = 0);

 private:
  struct State;
  void Set(std::u16string_view sub_key, std::u16string_view name, uint32_t type, const std::vector<uint8_t>& data,
           uint32_t view);

  std::u16string key_path_;
  std::unique_ptr<State> state_;
};

// True where the library may write the registry (Windows).
bool RegistryIsWritable();

// True where bytes without a byte-order mark are read as UTF-8 (posix);
// Windows reads them in its ANSI code page.
bool AnsiCodePageIsUtf8();

// Two adjacent pages of this process: the first readable and writable, the
// second not accessible at all. Released at destruction.
class GuardedPage {
 public:
  GuardedPage();
  ~GuardedPage();
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  // The first byte past the readable page (the inaccessible one's first).
  uint8_t* readable_end() const { return base_ + size_; }

 private:
  uint8_t* base_ = nullptr;
  size_t size_ = 0;  // of one page
};

// Makes a FIFO (named pipe) at `path`; false where the system has none that
// a file path can name (Windows).
bool MakeFifo(const std::u16string& path);

// Holds a file open with reading and writing denied to everyone else, as
// another program locking it would. Released at destruction.
class ExclusiveFileHold {
 public:
  explicit ExclusiveFileHold(const std::u16string& path);
  ~ExclusiveFileHold();
  ExclusiveFileHold(const ExclusiveFileHold&) = delete;
  ExclusiveFileHold& operator=(const ExclusiveFileHold&) = delete;
  bool held() const;

 private:
  intptr_t handle_;
};

}  // namespace zvxpp::testing
