// Loads the engine library the way a host does (dlopen / LoadLibraryW) and
// resolves the exported functions by name.
#pragma once

#include <stdexcept>
#include <string>

#include "zvxpp/zvxpp.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace zvxpp_host {

// The folder of the running executable, with a trailing separator.
inline std::string ExecutableFolder() {
#if defined(_WIN32)
  char buffer[MAX_PATH];
  // n is the length written; a path longer than MAX_PATH comes back cut short.
  DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string path(buffer, n);
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return path.substr(0, path.find_last_of("\\/") + 1);
#else
  char buffer[PATH_MAX];
  // readlink writes no terminating zero and returns -1 on failure, so the length is taken from n
  // and a failure yields an empty folder.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/') + 1);
#endif
}

inline std::string LibraryFileName() {
#if defined(_WIN32)
  return "ZVXPP.dll";
#else
  return "libZVXPP.so";
#endif
}

// The library's log file: its own path with the extension ".log".
inline std::string LogFileName() {
  std::string name = LibraryFileName();
  // Everything from the last dot is swapped, so "libZVXPP.so" becomes "libZVXPP.log".
  return name.substr(0, name.rfind('.')) + ".log";
}

// Owns one loaded library handle for its lifetime; function pointers taken from it stay usable
// only while it is alive.
class Library {
 public:
  explicit Library(const std::string& path) {
#if defined(_WIN32)
    handle_ = LoadLibraryA(path.c_str());
#else
    // RTLD_NOW resolves all of the library's undefined symbols at load time, so a missing
    // dependency fails here rather than at a first call; RTLD_LOCAL keeps its symbols from
    // resolving later loads.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    // A throwing constructor runs no destructor, so a null handle is never freed.
    if (handle_ == nullptr) throw std::runtime_error("cannot load " + path);
  }
  ~Library() {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
  }
  // A copy would close the same handle a second time.
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Function is a function type, such as decltype(::PM_UnLoad), so the result is a callable
  // pointer of the declared signature; a missing name throws rather than returning null.
  template <class Function>
  Function* Get(const char* name) const {
#if defined(_WIN32)
    auto address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    void* address = dlsym(handle_, name);
#endif
    if (address == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Function*>(address);
  }

 private:
  void* handle_ = nullptr;
};

// The exported functions, resolved by name.
struct Api {
  // Each macro use becomes a member initializer like
  // NVL_Create(lib.Get<decltype(::NVL_Create)>("NVL_Create")), so every pointer gets the header's
  // signature and any missing export makes construction throw. The Library must outlive the use of
  // these pointers.
  explicit Api(const Library& lib)
#define ZVXPP_RESOLVE(name) name(lib.Get<decltype(::name)>(#name))
      : ZVXPP_RESOLVE(NVL_Create),
        ZVXPP_RESOLVE(NVL_Free),
        ZVXPP_RESOLVE(NVL_Add),
        ZVXPP_RESOLVE(NVL_SetValue),
        ZVXPP_RESOLVE(NVL_Count),
        ZVXPP_RESOLVE(NVL_Get),
        ZVXPP_RESOLVE(NVL_Value),
        ZVXPP_RESOLVE(PM_LoadConfig),
        ZVXPP_RESOLVE(PM_UnLoad),
        ZVXPP_RESOLVE(PM_FreeList),
        ZVXPP_RESOLVE(HD_LoadConfig),
        ZVXPP_RESOLVE(HD_UnLoad),
        ZVXPP_RESOLVE(HD_FreeList),
        ZVXPP_RESOLVE(HD_WriteLog) {
  }
#undef ZVXPP_RESOLVE

  decltype(::NVL_Create)* NVL_Create;
  decltype(::NVL_Free)* NVL_Free;
  decltype(::NVL_Add)* NVL_Add;
  decltype(::NVL_SetValue)* NVL_SetValue;
  decltype(::NVL_Count)* NVL_Count;
  decltype(::NVL_Get)* NVL_Get;
  decltype(::NVL_Value)* NVL_Value;
  decltype(::PM_LoadConfig)* PM_LoadConfig;
  decltype(::PM_UnLoad)* PM_UnLoad;
  decltype(::PM_FreeList)* PM_FreeList;
  decltype(::HD_LoadConfig)* HD_LoadConfig;
  decltype(::HD_UnLoad)* HD_UnLoad;
  decltype(::HD_FreeList)* HD_FreeList;
  decltype(::HD_WriteLog)* HD_WriteLog;
};

// The HD functions beyond loading, unloading, freeing lists and logging
// (those are in Api), resolved by name.
struct HdApi {
  // Resolved the same way as Api, and the same Library must stay loaded while these are used.
  explicit HdApi(const Library& lib)
#define ZVXPP_RESOLVE(name) name(lib.Get<decltype(::name)>(#name))
      : ZVXPP_RESOLVE(HD_IsShowIcon),
        ZVXPP_RESOLVE(HD_IsShowBanner),
        ZVXPP_RESOLVE(HD_IsShowNewBanner),
        ZVXPP_RESOLVE(HD_GetCurrentPopWindowRound),
        ZVXPP_RESOLVE(HD_GetClickedState),
        ZVXPP_RESOLVE(HD_GetIcon),
        ZVXPP_RESOLVE(HD_GetBanner),
        ZVXPP_RESOLVE(HD_GetNewBanner),
        ZVXPP_RESOLVE(HD_GetFontInfo),
        ZVXPP_RESOLVE(HD_GetText),
        ZVXPP_RESOLVE(HD_GetUrl),
        ZVXPP_RESOLVE(HD_GetStat),
        ZVXPP_RESOLVE(HD_WriteShowW),
        ZVXPP_RESOLVE(HD_WriteClickedW),
        ZVXPP_RESOLVE(HD_ReadShowR),
        ZVXPP_RESOLVE(HD_ReadClickedR),
        ZVXPP_RESOLVE(HD_WriteDeleteW),
        ZVXPP_RESOLVE(HD_WriteNewBannerCloseW),
        ZVXPP_RESOLVE(HD_ReadNewBannerCloseR) {
  }
#undef ZVXPP_RESOLVE

  decltype(::HD_IsShowIcon)* HD_IsShowIcon;
  decltype(::HD_IsShowBanner)* HD_IsShowBanner;
  decltype(::HD_IsShowNewBanner)* HD_IsShowNewBanner;
  decltype(::HD_GetCurrentPopWindowRound)* HD_GetCurrentPopWindowRound;
  decltype(::HD_GetClickedState)* HD_GetClickedState;
  decltype(::HD_GetIcon)* HD_GetIcon;
  decltype(::HD_GetBanner)* HD_GetBanner;
  decltype(::HD_GetNewBanner)* HD_GetNewBanner;
  decltype(::HD_GetFontInfo)* HD_GetFontInfo;
  decltype(::HD_GetText)* HD_GetText;
  decltype(::HD_GetUrl)* HD_GetUrl;
  decltype(::HD_GetStat)* HD_GetStat;
  decltype(::HD_WriteShowW)* HD_WriteShowW;
  decltype(::HD_WriteClickedW)* HD_WriteClickedW;
  decltype(::HD_ReadShowR)* HD_ReadShowR;
  decltype(::HD_ReadClickedR)* HD_ReadClickedR;
  decltype(::HD_WriteDeleteW)* HD_WriteDeleteW;
  decltype(::HD_WriteNewBannerCloseW)* HD_WriteNewBannerCloseW;
  decltype(::HD_ReadNewBannerCloseR)* HD_ReadNewBannerCloseR;
};

// UTF-16 from plain ASCII or UTF-8 text (enough for paths and keys here).
inline std::u16string U16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp = c;
    // The lead byte gives the count of continuation bytes; a stray continuation byte 0x80 to 0xBF
    // is taken as a code point of its own.
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload bits: 0x1F for two-byte, 0x0F for three-byte, 0x07
    // for four-byte sequences. For "é", bytes C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    if (extra > 0) cp = c & (0x3F >> extra);
    // A sequence cut off by the end of the text stops early; i still moves past the end and the
    // loop ends.
    for (size_t k = 1; k <= extra && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
    i += extra + 1;
    // Code points above the 16-bit range become a surrogate pair: U+1F600 gives 0xF600, high
    // 0xD800 + 0x3D = 0xD83D, low 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

inline std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// The decimal address of a text, as the host description carries it.
inline std::u16string AddressOf(const std::u16string& text) {
  // The number is the buffer's address, valid only while text lives and is not changed.
  return U16(std::to_string(reinterpret_cast<intptr_t>(text.c_str())));
}

}  // namespace zvxpp_host
