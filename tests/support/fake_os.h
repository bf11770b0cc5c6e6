// A test double of the OS seam: the real backend, with the process facts a
// test sets (module and executable paths, command line, clock).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace zvxpp::testing {

class FakeOs : public os::OsWrapper {
 public:
  FakeOs() : os::OsWrapper(os::Default()) {}

  std::optional<std::u16string> module_path;
  std::optional<std::u16string> host_executable_path;
  std::optional<std::vector<std::u16string>> arguments;
  std::optional<os::LocalDateTime> now;
  std::optional<std::u16string> time_separator;

  std::u16string ModulePath() override { return module_path ? *module_path : target().ModulePath(); }
  std::u16string HostExecutablePath() override {
    return host_executable_path ? *host_executable_path : target().HostExecutablePath();
  }
  std::vector<std::u16string> CommandLineArguments() override {
    return arguments ? *arguments : target().CommandLineArguments();
  }
  os::LocalDateTime LocalNow() override { return now ? *now : target().LocalNow(); }
  std::u16string TimeSeparator() override { return time_separator ? *time_separator : target().TimeSeparator(); }
};

// Installs a FakeOs for the lifetime of a test.
class ScopedFakeOs : public FakeOs {
 public:
  ScopedFakeOs() : override_(*this) {}

 private:
  os::ScopedOverride override_;
};

}  // namespace zvxpp::testing
