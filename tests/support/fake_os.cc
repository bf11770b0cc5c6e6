/*
 * Provides test doubles for the OS services. FakeSystem and FakeFiles answer from fields a test
 * sets and otherwise forward each call to target(). File operations consult an optional hook, and
 * a nullopt answer falls through to target(), so a hook can fail or intercept only selected paths.
 * ScopedFakeOs installs itself as the files, system and process services for its lifetime, and
 * SetRegistry adds a registry parsed from text.
 */
#include "support/fake_os.h"

#include "base/utf.h"
#include "platform/os/env_expand.h"

namespace zvxpp::testing {

std::optional<std::u16string> FakeSystem::EnvironmentVariable(const std::u16string& name) {
  // Once environment is set, lookups never reach the real environment. Names match
  // case-insensitively, the first match wins, and a missing name yields nullopt.
  if (!environment) return target().EnvironmentVariable(name);
  for (const auto& [variable, value] : *environment) {
    if (EqualsIgnoreCase(variable, name)) return value;
  }
  return std::nullopt;
}

std::u16string FakeSystem::ExpandEnvironment(const std::u16string& text) {
  if (!environment) return target().ExpandEnvironment(text);
  // Expansion resolves names through the fake lookup above, so the text sees only the test's
  // variables.
  return os::ExpandEnvironmentText(text, [this](std::u16string_view name) {
    return EnvironmentVariable(std::u16string(name));
  });
}

std::u16string FakeSystem::ShellFolderPath(uintptr_t owner_window, int32_t csidl) {
  // shell_fails takes precedence over the map and returns an empty path for every folder. Ids not
  // in the map still reach target().
  if (shell_fails) return {};
  auto it = shell_folders.find(csidl);
  return it != shell_folders.end() ? it->second : target().ShellFolderPath(owner_window, csidl);
}

os::Status FakeFiles::WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, os::WriteMode mode) {
  if (write_whole_file_hook) {
    if (auto answer = write_whole_file_hook(path, bytes, mode)) return *answer;
  }
  return target().WriteWholeFile(path, bytes, mode);
}

os::Status FakeFiles::ReplaceExistingFile(const std::u16string& from, const std::u16string& to) {
  if (replace_file_hook) {
    if (auto answer = replace_file_hook(from, to)) return *answer;
  }
  return target().ReplaceExistingFile(from, to);
}

os::Status FakeFiles::MakeDirectory(const std::u16string& path) {
  if (create_directory_hook) {
    if (auto answer = create_directory_hook(path)) return *answer;
  }
  return target().MakeDirectory(path);
}

os::Status FakeFiles::SaveWholeFile(const std::u16string& path, std::span<const uint8_t> bytes) {
  if (save_whole_file_hook) {
    if (auto answer = save_whole_file_hook(path, bytes)) return *answer;
  }
  return target().SaveWholeFile(path, bytes);
}

void FakeFiles::SaveStepDone(SaveStep step) {
  if (save_step_hook) save_step_hook(step);
}

os::EmulatedRegistry::Source RegistryFromText(std::string_view reg_text) {
  std::shared_ptr<const os::RegistryTree> tree = os::RegistryTree::Parse(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(reg_text.data()), reg_text.size()));
  // The text is parsed once, and the returned source hands out the same shared tree on every call.
  return [tree] { return tree; };
}

ScopedFakeOs::ScopedFakeOs()
    : override_(os::Services{.files = this, .system = this, .process = this}) {}

ScopedFakeOs::~ScopedFakeOs() = default;

void ScopedFakeOs::SetRegistry(std::string_view reg_text) {
  // The old override is dropped before registry_ is replaced, so no installed override points at
  // the destroyed registry.
  registry_override_.reset();
  registry_ = std::make_unique<os::EmulatedRegistry>(RegistryFromText(reg_text));
  registry_override_.emplace(os::Services{.registry = registry_.get()});
}

}  // namespace zvxpp::testing
