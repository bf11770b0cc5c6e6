// The process and its clock through the Windows API.
#include <algorithm>

#include "base/no_destructor.h"
#include "platform/os/backend.h"
#include "platform/os/win32/win32_services.h"

namespace zvxpp::os {
namespace {

constexpr DWORD kReadableProtections = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                       PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// How many bytes from `address` on lie in committed readable memory of this
// process (guard pages excluded), up to the end of its region; 0 when none.
size_t ReadableBytesAt(uintptr_t address) {
  MEMORY_BASIC_INFORMATION info{};
  if (::VirtualQuery(reinterpret_cast<LPCVOID>(address), &info, sizeof info) != sizeof info) return 0;
  if (info.State != MEM_COMMIT || (info.Protect & kReadableProtections) == 0 || (info.Protect & PAGE_GUARD) != 0) {
    return 0;
  }
  return reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize - address;
}

// The highest address the system gives applications.
uintptr_t HighestApplicationAddress() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress);
}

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

  std::optional<std::u16string> ReadTextAt(int64_t address, size_t max_units) override {
    static const uintptr_t highest = HighestApplicationAddress();
    if (address < kLowestTextAddress || static_cast<uint64_t>(address) > highest) return std::nullopt;
    return ReadTextInPieces(static_cast<uintptr_t>(address), max_units, [](uintptr_t at, std::span<uint8_t> out) {
      const size_t readable = at <= highest ? ReadableBytesAt(at) : 0;
      const size_t size = std::min(readable, out.size());
      SIZE_T copied = 0;
      // The copy, not a plain read, so that memory freed meanwhile fails the
      // call instead of faulting.
      if (size == 0 ||
          !::ReadProcessMemory(::GetCurrentProcess(), reinterpret_cast<LPCVOID>(at), out.data(), size, &copied) ||
          copied != size) {
        return size_t{0};
      }
      return size;
    });
  }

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
