// Windows: programs started with CreateProcessW.
#include <windows.h>

#include "support/child_process.h"

namespace zvxpp::testing {
namespace {

// One argument of a command line, quoted (the arguments tests pass hold no
// quotes of their own).
std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

}  // namespace

// The program and each argument are quoted and joined by spaces. command.data() is passed because
// CreateProcessW needs a writable command-line buffer. The thread handle is closed at once, and
// only the process handle is kept.
ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::wstring command = Quoted(program.wstring());
  for (const auto& argument : arguments) command += L" " + Quoted(std::filesystem::path(argument).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (::CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &info)) {
    ::CloseHandle(info.hThread);
    handle_ = reinterpret_cast<intptr_t>(info.hProcess);
  }
}

// The wait comes before the close, because Wait still uses the process handle.
ChildProcess::~ChildProcess() {
  Wait();
  if (started()) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// -1 means the process never started; 0 is also treated as no handle.
bool ChildProcess::started() const { return handle_ != -1 && handle_ != 0; }

// The bound is converted to milliseconds, so 120 becomes 120000. Any result other than
// WAIT_OBJECT_0, a timeout or a failure, terminates the process with code 1 and answers -1.
int ChildProcess::Wait(int timeout_seconds) {
  if (waited_ || !started()) return exit_code_;
  waited_ = true;
  auto process = reinterpret_cast<HANDLE>(handle_);
  if (::WaitForSingleObject(process, static_cast<DWORD>(timeout_seconds) * 1000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    return exit_code_ = -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  exit_code_ = static_cast<int>(code);
  return exit_code_;
}

// Terminates with exit code 1 but records -1, as a timed-out Wait does.
void ChildProcess::Kill() {
  if (waited_ || !started()) return;
  waited_ = true;
  auto process = reinterpret_cast<HANDLE>(handle_);
  ::TerminateProcess(process, 1);
  ::WaitForSingleObject(process, INFINITE);
  exit_code_ = -1;
}

// The buffer holds 32768 wide characters and is cut to the length GetModuleFileNameW reports
// before the folder is taken.
std::filesystem::path TestProgramFolder() {
  std::wstring path(32768, L'\0');
  DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return std::filesystem::path(path).parent_path();
}

}  // namespace zvxpp::testing
