// Test doubles of the OS seam, one per concern it fakes, each over the real
// backend: FakeProcess (module and executable paths, clock, process id),
// FakeSystem (command line, locale, system facts, environment, known
// folders), FakeFiles (hooks before file calls), and a registry served from
// ".reg" text. ScopedFakeOs is all of them at once, in force for its lifetime.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/os.h"
#include "platform/os/registry_emulation.h"

namespace zvxpp::testing {

class FakeProcess : public os::ProcessWrapper {
 public:
  FakeProcess() : os::ProcessWrapper(*os::Default().process) {}

  std::optional<std::u16string> module_path;
  std::optional<std::u16string> host_executable_path;
  std::optional<os::LocalDateTime> now;
  std::optional<uint32_t> process_id;

  std::u16string ModulePath() override { return module_path ? *module_path : target().ModulePath(); }
  std::u16string HostExecutablePath() override {
    return host_executable_path ? *host_executable_path : target().HostExecutablePath();
  }
  os::LocalDateTime LocalNow() override { return now ? *now : target().LocalNow(); }
  uint32_t CurrentProcessId() override { return process_id ? *process_id : target().CurrentProcessId(); }
};

class FakeSystem : public os::SystemWrapper {
 public:
  FakeSystem() : os::SystemWrapper(*os::Default().system) {}

  std::optional<std::vector<std::u16string>> arguments;
  std::optional<std::u16string> time_separator;

  const std::vector<std::u16string>& CommandLineArguments() override {
    return arguments ? *arguments : target().CommandLineArguments();
  }
  std::u16string TimeSeparator() override { return time_separator ? *time_separator : target().TimeSeparator(); }

  // ---- System facts ------------------------------------------------------
  std::optional<std::optional<os::OsVersion>> version;
  std::optional<uint16_t> architecture;
  std::optional<std::optional<bool>> wow64;
  std::optional<std::optional<std::u16string>> user_name;
  std::optional<std::u16string> system_module_path;
  std::optional<std::u16string> decimal_separator;

  // A Windows version on the NT platform.
  void SetVersion(uint32_t major, uint32_t minor, uint32_t build = 0, uint8_t product_type = os::kProductWorkstation,
                  uint16_t native_architecture = os::kProcessorArchitectureAmd64) {
    version = os::OsVersion{major, minor, build, os::kPlatformWin32Nt, product_type};
    architecture = native_architecture;
  }

  std::optional<os::OsVersion> GetVersion() override { return version ? *version : target().GetVersion(); }
  uint16_t NativeProcessorArchitecture() override {
    return architecture ? *architecture : target().NativeProcessorArchitecture();
  }
  std::optional<bool> IsWow64Process() override { return wow64 ? *wow64 : target().IsWow64Process(); }
  std::optional<std::u16string> UserName() override { return user_name ? *user_name : target().UserName(); }
  std::u16string SystemModulePath() override {
    return system_module_path ? *system_module_path : target().SystemModulePath();
  }
  std::u16string DecimalSeparator() override {
    return decimal_separator ? *decimal_separator : target().DecimalSeparator();
  }

  // ---- Environment and shell ---------------------------------------------
  // When set, the whole environment (names in any case).
  std::optional<std::map<std::u16string, std::u16string>> environment;
  // Folders the shell names; with `shell_fails` it names none.
  std::map<int32_t, std::u16string> shell_folders;
  bool shell_fails = false;

  std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override;
  std::u16string ExpandEnvironment(const std::u16string& text) override;
  std::u16string ShellFolderPath(uintptr_t owner_window, int32_t csidl) override;
};

class FakeFiles : public os::FilesWrapper {
 public:
  FakeFiles() : os::FilesWrapper(*os::Default().files) {}

  // When set, consulted before the real call; a value it returns is the
  // answer.
  std::function<std::optional<os::Status>(const std::u16string& path, std::span<const uint8_t> bytes,
                                          os::WriteMode mode)>
      write_whole_file_hook;
  std::function<std::optional<os::Status>(const std::u16string& from, const std::u16string& to)> replace_file_hook;
  std::function<std::optional<os::Status>(const std::u16string& path)> create_directory_hook;
  std::function<std::optional<os::Status>(const std::u16string& path, std::span<const uint8_t> bytes)>
      save_whole_file_hook;
  // Told as each step of a real save ends.
  std::function<void(SaveStep step)> save_step_hook;

  os::Status WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, os::WriteMode mode) override;
  os::Status ReplaceExistingFile(const std::u16string& from, const std::u16string& to) override;
  os::Status MakeDirectory(const std::u16string& path) override;
  os::Status SaveWholeFile(const std::u16string& path, std::span<const uint8_t> bytes) override;
  void SaveStepDone(SaveStep step) override;
};

// The registry content of ".reg" file text.
os::EmulatedRegistry::Source RegistryFromText(std::string_view reg_text);

// Every fake above, in force from construction to destruction. The registry
// stays the real one until `SetRegistry`.
class ScopedFakeOs : public FakeFiles, public FakeSystem, public FakeProcess {
 public:
  ScopedFakeOs();
  ~ScopedFakeOs();

  // Serves the registry from `reg_text` (".reg" file text) instead of the
  // system, from now on; writes are refused.
  void SetRegistry(std::string_view reg_text);

 private:
  os::ScopedOverride override_;
  std::unique_ptr<os::EmulatedRegistry> registry_;
  std::optional<os::ScopedOverride> registry_override_;
};

}  // namespace zvxpp::testing
