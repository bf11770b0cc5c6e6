// Starting other programs from a test, differently per backend: one source
// for the win32 build, one for the posix build.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zvxpp::testing {

// A program started with arguments. Waited for (and ended after the wait's
// bound) at destruction.
class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const;
  // The exit code; -1 when the program did not start or did not end within
  // `timeout_seconds` (it is then ended).
  int Wait(int timeout_seconds = 120);
  // Ends the program at once, wherever it is (SIGKILL; TerminateProcess),
  // and waits for it.
  void Kill();

 private:
  intptr_t handle_ = -1;
  bool waited_ = false;
  int exit_code_ = -1;
};

// The folder of the running test program (its helpers are built beside it).
std::filesystem::path TestProgramFolder();

}  // namespace zvxpp::testing
