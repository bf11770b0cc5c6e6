// The machine as explain and simulate see it: every file location the
// engines read or write (absolute, relative, UNC or inside a folder macro)
// lands inside one sandbox folder, and the registry is one that never
// changes. With real reads, a location the sandbox holds no copy of is read
// where it lies on this machine, files and registry alike; writes still land
// in the sandbox only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/os.h"
#include "platform/os/registry_emulation.h"
#include "upt_host.h"

namespace upt {

// The sandbox's own registry: `<sandbox>/registry.reg` when the folder holds
// one (".reg" text), else an empty one.
inline constexpr const char* kSandboxRegistryFile = "registry.reg";

// Where `path` (Windows form or generic) lies inside the sandbox `root`
// (Windows form, no trailing separator): a path inside the root is kept;
// "C:\a\b" becomes "<root>\C\a\b", "\\server\share\a" "<root>\UNC\server\share\a",
// "/a/b" "<root>\ROOT\a\b", a relative "a\b" "<root>\CWD\a\b". ".." never
// climbs out; characters a Windows file name cannot hold become "_".
std::u16string SandboxPath(std::u16string_view root, std::u16string_view path);

class Sandbox {
 public:
  // `root`: an existing folder. `inputs`: files read where they lie (the
  // configuration). `real_reads`: see the file comment.
  Sandbox(const zvxpp::os::Services& target, const std::filesystem::path& root,
          const std::vector<std::filesystem::path>& inputs, bool real_reads);
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // What to install in force: the files and the registry of the sandbox.
  zvxpp::os::Services services();
  const std::filesystem::path& root() const { return root_; }
  bool real_reads() const { return real_reads_; }

 private:
  class Files;
  class ReadOnlyRegistry;
  std::filesystem::path root_;
  bool real_reads_;
  std::unique_ptr<Files> files_;
  std::unique_ptr<zvxpp::os::RegistryService> registry_;
};

// How a run command sets up its machine.
struct SandboxSetup {
  std::string marks;        // the sandbox folder; empty: a fresh one, removed afterwards
  bool copy_marks = false;  // run on a fresh copy of `marks`, which stays as it is
  bool real_reads = false;  // read this machine's marks where the sandbox holds none
};

// The machine of one run command, installed while it lives: the sandbox's
// files and registry, and the host's clock and folders (HostOs).
class RunMachine {
 public:
  // `config`: the configuration, read where it lies. Throws RunInputError
  // when the folder cannot be made or copied.
  RunMachine(const zvxpp::os::Services& target, const SandboxSetup& setup, const std::filesystem::path& config,
             int64_t day);
  ~RunMachine();
  RunMachine(const RunMachine&) = delete;
  RunMachine& operator=(const RunMachine&) = delete;

  HostOs& host_os() { return *host_os_; }
  const std::filesystem::path& folder() const { return folder_; }
  // "sandbox: <folder> (...)": where the run's reads and writes went.
  std::string Line() const;

 private:
  std::filesystem::path folder_;
  bool scratch_ = false;
  std::string copied_from_;
  std::unique_ptr<Sandbox> sandbox_;
  std::unique_ptr<HostOs> host_os_;
  std::unique_ptr<zvxpp::os::ScopedOverride> installed_;
};

}  // namespace upt
