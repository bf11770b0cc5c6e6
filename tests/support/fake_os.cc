#include "support/fake_os.h"

#include "base/utf.h"
#include "platform/os/env_expand.h"

namespace zvxpp::testing {

std::optional<std::u16string> FakeOs::EnvironmentVariable(const std::u16string& name) {
  if (!environment) return target().EnvironmentVariable(name);
  for (const auto& [variable, value] : *environment) {
    if (EqualsIgnoreCase(variable, name)) return value;
  }
  return std::nullopt;
}

std::u16string FakeOs::ExpandEnvironment(const std::u16string& text) {
  if (!environment) return target().ExpandEnvironment(text);
  return os::ExpandEnvironmentText(text, [this](std::u16string_view name) {
    return EnvironmentVariable(std::u16string(name));
  });
}

std::u16string FakeOs::ShellFolderPath(uintptr_t owner_window, int32_t csidl) {
  if (shell_fails) return {};
  auto it = shell_folders.find(csidl);
  return it != shell_folders.end() ? it->second : target().ShellFolderPath(owner_window, csidl);
}

os::Status FakeOs::WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, os::WriteMode mode) {
  if (write_whole_file_hook) {
    if (auto answer = write_whole_file_hook(path, bytes, mode)) return *answer;
  }
  return target().WriteWholeFile(path, bytes, mode);
}

os::Status FakeOs::ReplaceExistingFile(const std::u16string& from, const std::u16string& to) {
  if (replace_file_hook) {
    if (auto answer = replace_file_hook(from, to)) return *answer;
  }
  return target().ReplaceExistingFile(from, to);
}

os::Status FakeOs::MakeDirectory(const std::u16string& path) {
  if (create_directory_hook) {
    if (auto answer = create_directory_hook(path)) return *answer;
  }
  return target().MakeDirectory(path);
}

void FakeOs::SetRegistry(std::string_view reg_text) {
  auto tree = os::RegistryTree::Parse(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(reg_text.data()), reg_text.size()));
  registry_ = std::make_unique<os::EmulatedRegistry>([tree] { return tree; });
}

uint32_t FakeOs::OpenRegKey(os::RegKey key, const std::u16string& sub_key, uint32_t access, os::RegKey* result) {
  return registry_ ? registry_->OpenKey(key, sub_key, access, result)
                   : target().OpenRegKey(key, sub_key, access, result);
}

uint32_t FakeOs::CreateRegKey(os::RegKey key, const std::u16string& sub_key, uint32_t access, os::RegKey* result) {
  return registry_ ? registry_->CreateKey(key, sub_key, access, result)
                   : target().CreateRegKey(key, sub_key, access, result);
}

uint32_t FakeOs::CloseRegKey(os::RegKey key) {
  return registry_ ? registry_->CloseKey(key) : target().CloseRegKey(key);
}

uint32_t FakeOs::QueryRegValueInfo(os::RegKey key, const std::u16string& name, uint32_t* type, uint32_t* size) {
  return registry_ ? registry_->QueryValueInfo(key, name, type, size)
                   : target().QueryRegValueInfo(key, name, type, size);
}

uint32_t FakeOs::QueryRegValue(os::RegKey key, const std::u16string& name, uint32_t capacity,
                               os::RegValue* value) {
  return registry_ ? registry_->QueryValue(key, name, capacity, value)
                   : target().QueryRegValue(key, name, capacity, value);
}

uint32_t FakeOs::SetRegValue(os::RegKey key, const std::u16string& name, uint32_t type,
                             std::span<const uint8_t> data) {
  return registry_ ? os::EmulatedRegistry::RefuseWrite() : target().SetRegValue(key, name, type, data);
}

uint32_t FakeOs::EnumRegKey(os::RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) {
  return registry_ ? registry_->EnumKey(key, index, capacity, name) : target().EnumRegKey(key, index, capacity, name);
}

uint32_t FakeOs::EnumRegValue(os::RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) {
  return registry_ ? registry_->EnumValue(key, index, capacity, name)
                   : target().EnumRegValue(key, index, capacity, name);
}

uint32_t FakeOs::QueryRegKeyInfo(os::RegKey key, os::RegKeyInfo* info) {
  return registry_ ? registry_->QueryInfoKey(key, info) : target().QueryRegKeyInfo(key, info);
}

uint32_t FakeOs::FlushRegKey(os::RegKey key) {
  return registry_ ? registry_->FlushKey(key) : target().FlushRegKey(key);
}

uint32_t FakeOs::DeleteRegValue(os::RegKey key, const std::u16string& name) {
  return registry_ ? os::EmulatedRegistry::RefuseWrite() : target().DeleteRegValue(key, name);
}

uint32_t FakeOs::DeleteRegKey(os::RegKey key, const std::u16string& sub_key, uint32_t view_bits, bool view_aware) {
  return registry_ ? os::EmulatedRegistry::RefuseWrite() : target().DeleteRegKey(key, sub_key, view_bits, view_aware);
}

uint32_t FakeOs::ConnectRegistry(const std::u16string& machine, os::RegKey root, os::RegKey* result) {
  return registry_ ? registry_->ConnectRegistry(machine, root, result)
                   : target().ConnectRegistry(machine, root, result);
}

}  // namespace zvxpp::testing
