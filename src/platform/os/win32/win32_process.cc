// The process and its clock through the Windows API.
#include "platform/os/win32/win32_services.h"

#include "base/no_destructor.h"

namespace zvxpp::os {
namespace {

class Win32Process final : public ProcessService {
 public:
  std::u16string ModulePath() override {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&ModuleAnchor), &module)) {
      module = nullptr;
    }
    return ModuleFileName(module);
  }

  std::u16string HostExecutablePath() override { return ModuleFileName(nullptr); }

  uint32_t CurrentProcessId() override { return ::GetCurrentProcessId(); }

  LocalDateTime LocalNow() override {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return LocalDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  }

 private:
  static void ModuleAnchor() {}

  static std::u16string ModuleFileName(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return {};
      if (n < buffer.size()) return FromWideText(buffer.data(), n);
      if (buffer.size() >= 32768) return FromWideText(buffer.data(), n);
      buffer.resize(buffer.size() * 2);
    }
  }
};

}  // namespace

ProcessService& BackendProcess() {
  static NoDestructor<Win32Process> instance;  // usable until the module is gone
  return *instance;
}

}  // namespace zvxpp::os
