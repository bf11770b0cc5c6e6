// A read-only registry held in memory, read from the text of a ".reg" file
// ("Windows Registry Editor Version 5.00" format, UTF-8 or UTF-16LE). The
// posix backend serves the registry from it, and test doubles fake registry
// contents with it. It contains no system calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/os/os.h"

namespace zvxpp::os {

// The parsed content of a ".reg" file; immutable once built.
class RegistryTree {
 public:
  struct Key {
    std::u16string name;
    std::vector<std::unique_ptr<Key>> sub_keys;  // sorted by name, any case; at most 512 levels deep
    std::vector<std::pair<std::u16string, RegValue>> values;  // in file order
    // The subkey of that name in any case, or null.
    const Key* Find(std::u16string_view sub_name) const;
    // The value of that name in any case ("" is the default value), or null.
    const RegValue* FindValue(std::u16string_view value_name) const;
  };

  // Parses `bytes`. Never fails: lines that cannot be read are skipped, so
  // any content gives a (possibly empty) tree.
  static std::shared_ptr<const RegistryTree> Parse(std::span<const uint8_t> bytes);

  // The key of a predefined root, or null for another handle value.
  const Key* Root(RegKey root) const;

 private:
  Key* MutableRoot(RegKey root);
  Key classes_root_, current_user_, local_machine_, users_, current_config_;
};

// The registry service over a `RegistryTree`. Writes fail with
// kErrorAccessDenied, as a write the system refuses; hive operations with
// kErrorPrivilegeNotHeld, as without the privileges they need. Thread-safe.
class EmulatedRegistry : public RegistryService {
 public:
  // `source` gives the content in force at each call; null means "no
  // registry": every key below the roots is missing.
  using Source = std::function<std::shared_ptr<const RegistryTree>()>;
  explicit EmulatedRegistry(Source source);

  uint32_t OpenRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) override;
  uint32_t CreateRegKey(RegKey key, const std::u16string& sub_key, uint32_t access, RegKey* result) override;
  uint32_t CloseRegKey(RegKey key) override;
  uint32_t FlushRegKey(RegKey key) override;
  uint32_t QueryRegValueInfo(RegKey key, const std::u16string& name, uint32_t* type, uint32_t* size) override;
  uint32_t QueryRegValue(RegKey key, const std::u16string& name, uint32_t capacity, RegValue* value) override;
  uint32_t SetRegValue(RegKey, const std::u16string&, uint32_t, std::span<const uint8_t>) override {
    return kErrorAccessDenied;
  }
  uint32_t DeleteRegValue(RegKey, const std::u16string&) override { return kErrorAccessDenied; }
  uint32_t DeleteRegKey(RegKey, const std::u16string&, uint32_t, bool) override { return kErrorAccessDenied; }
  uint32_t EnumRegKey(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) override;
  uint32_t EnumRegValue(RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) override;
  uint32_t QueryRegKeyInfo(RegKey key, RegKeyInfo* info) override;
  uint32_t ConnectRegistry(const std::u16string& machine, RegKey root, RegKey* result) override;
  uint32_t LoadRegHive(RegKey, const std::u16string&, const std::u16string&) override {
    return kErrorPrivilegeNotHeld;
  }
  uint32_t UnloadRegHive(RegKey, const std::u16string&) override { return kErrorPrivilegeNotHeld; }
  uint32_t RestoreRegKey(RegKey, const std::u16string&, uint32_t) override { return kErrorPrivilegeNotHeld; }
  uint32_t ReplaceRegKey(RegKey, const std::u16string&, const std::u16string&, const std::u16string&) override {
    return kErrorPrivilegeNotHeld;
  }
  uint32_t SaveRegKey(RegKey, const std::u16string&) override { return kErrorPrivilegeNotHeld; }

 private:
  // Where an open handle points: a root, the path below it, the view.
  struct OpenKeyState {
    RegKey root = 0;
    std::vector<std::u16string> path;
    uint32_t view = 0;
  };

  // The state of `key` (a root or an open handle); false for an unknown one.
  bool StateOf(RegKey key, OpenKeyState* state);
  // Resolves a state in `tree` (with the 32-bit view's redirection).
  static const RegistryTree::Key* Resolve(const RegistryTree* tree, const OpenKeyState& state);
  uint32_t ResolveHandle(RegKey key, std::shared_ptr<const RegistryTree>* tree, const RegistryTree::Key** found);
  RegKey AddHandle(OpenKeyState state);

  Source source_;
  std::mutex mutex_;
  std::unordered_map<RegKey, OpenKeyState> handles_;
  RegKey next_handle_ = 0x40000000;  // far from the handles a system hands out
};

}  // namespace zvxpp::os
