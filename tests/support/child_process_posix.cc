// posix: programs started with posix_spawn and polled with waitpid.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/child_process.h"

// Passed to posix_spawn so the child starts with the test program's environment.
extern char** environ;

namespace zvxpp::testing {

// The program path is also argv[0]. owned keeps the strings alive while argv points into them. If
// the spawn fails, handle_ stays -1, so started() is false and Wait answers -1.
ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::string path = program.string();
  std::vector<std::string> owned{path};
  owned.insert(owned.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : owned) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0) handle_ = pid;
}

// Waits with the default 120-second bound, so a running child is ended before the object goes
// away.
ChildProcess::~ChildProcess() { Wait(); }

bool ChildProcess::started() const { return handle_ > 0; }

// Polls with WNOHANG every 10 ms. Past the deadline it kills and reaps the child and answers -1. A
// child ended by a signal also gives -1, and a second call returns the stored code.
int ChildProcess::Wait(int timeout_seconds) {
  if (waited_ || !started()) return exit_code_;
  waited_ = true;
  auto pid = static_cast<pid_t>(handle_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return exit_code_ = -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exit_code_;
}

// Marks the child as waited first, so a later Wait or the destructor returns -1 without waiting
// again.
void ChildProcess::Kill() {
  if (waited_ || !started()) return;
  waited_ = true;
  int status = 0;
  ::kill(static_cast<pid_t>(handle_), SIGKILL);
  ::waitpid(static_cast<pid_t>(handle_), &status, 0);
  exit_code_ = -1;
}

// Reads the /proc/self/exe link, so this path lookup depends on a system that provides /proc.
std::filesystem::path TestProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

}  // namespace zvxpp::testing
