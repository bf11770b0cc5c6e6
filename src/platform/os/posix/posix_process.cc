// posix emulation of the process and its clock.
#include <dlfcn.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>

#include "base/no_destructor.h"
#include "base/utf.h"
#include "platform/os/posix/posix_services.h"

namespace zvxpp::os {
namespace {

// A versioned shared object ("libZVXPP.so.0.1.0") by the name hosts link and
// load it with ("libZVXPP.so"), so that what is named after the module (its
// log) does not change with the version.
std::string WithoutSoVersion(std::string path) {
  const size_t slash = path.rfind('/');
  const size_t so = path.find(".so.", slash == std::string::npos ? 0 : slash);
  if (so == std::string::npos) return path;
  const bool version_only = path.find_first_not_of("0123456789.", so + 4) == std::string::npos;
  if (version_only) path.resize(so + 3);
  return path;
}

class PosixProcess final : public ProcessService {
 public:
  std::u16string ModulePath() override {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ModuleAnchor), &info) != 0 && info.dli_fname != nullptr) {
      char resolved[PATH_MAX];
      const char* path = ::realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
      return Utf8ToUtf16(WithoutSoVersion(path));
    }
    return HostExecutablePath();
  }

  std::u16string HostExecutablePath() override {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return Utf8ToUtf16(std::string_view(buffer, static_cast<size_t>(n)));
  }

  uint32_t CurrentProcessId() override { return static_cast<uint32_t>(::getpid()); }

  LocalDateTime LocalNow() override {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    std::tm local{};
    time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &local);
    LocalDateTime now;
    now.year = local.tm_year + 1900;
    now.month = local.tm_mon + 1;
    now.day = local.tm_mday;
    now.hour = local.tm_hour;
    now.minute = local.tm_min;
    now.second = local.tm_sec;
    now.millisecond = static_cast<int>(tv.tv_usec / 1000);
    return now;
  }

 private:
  static void ModuleAnchor() {}
};

}  // namespace

ProcessService& BackendProcess() {
  static NoDestructor<PosixProcess> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
