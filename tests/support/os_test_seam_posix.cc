// posix: registry values go into a ".reg" file named by ZVXPP_REGISTRY_FILE.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/utf.h"
#include "support/os_test_seam.h"
#include "support/temp_dir.h"

namespace zvxpp::testing {
namespace {

// The test points this variable at each file it writes and restores the variable's earlier state
// at destruction.
constexpr const char* kVariable = "ZVXPP_REGISTRY_FILE";

// Comma-separated two-digit lowercase hex: {1, 171} gives "01,ab"; empty input gives an empty
// string.
std::string HexList(const std::vector<uint8_t>& bytes) {
  std::string out;
  char pair[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02x" : ",%02x", bytes[i]);
    out += pair;
  }
  return out;
}

// Backslash and double quote each get a backslash before them, as quoted .reg strings need; the
// text is converted to UTF-8 first.
std::string Escaped(std::u16string_view text) {
  std::string out;
  for (char c : Utf16ToUtf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

struct TestRegistry::State {
  TempDir dir;
  // Counts the files written, giving each one a new name.
  int generation = 0;
  std::string previous;
  // Tells a variable that was unset from one set to an empty value, so destruction can restore
  // either state.
  bool had_previous = false;
  // key path -> value name -> (type, bytes)
  std::map<std::u16string, std::map<std::u16string, std::pair<uint32_t, std::vector<uint8_t>>>> keys;

  // Rewrites the whole file from `keys` on every change, sorted by key path and then value name,
  // since both are std::map.
  void Write() {
    std::string text = "Windows Registry Editor Version 5.00\r\n";
    for (const auto& [key, values] : keys) {
      text += "\r\n[HKEY_CURRENT_USER\\" + Utf16ToUtf8(key) + "]\r\n";
      for (const auto& [name, value] : values) {
        // An empty name is the key's default value, written as @.
        text += name.empty() ? "@=" : "\"" + Escaped(name) + "\"=";
        const auto& [type, bytes] = value;
        // Only types 1, 4 and 3 get their own forms; type 1 is quoted with its stored terminator
        // dropped, and any other type falls to the hex(type) form.
        if (type == 1) {
          std::u16string chars = Utf16LeToString(bytes);
          if (!chars.empty() && chars.back() == u'\0') chars.pop_back();
          text += "\"" + Escaped(chars) + "\"";
        } else if (type == 4) {
          char dword[16];
          // Bytes print most significant first, so stored 04 03 02 01 prints dword:01020304; the
          // entry must hold at least four bytes.
          std::snprintf(dword, sizeof dword, "dword:%02x%02x%02x%02x", bytes[3], bytes[2], bytes[1], bytes[0]);
          text += dword;
        } else if (type == 3) {
          text += "hex:" + HexList(bytes);
        } else {
          char prefix[16];
          // The type prints in hex, so type 2 gives "hex(2):" and type 11 gives "hex(b):".
          std::snprintf(prefix, sizeof prefix, "hex(%x):", type);
          text += prefix + HexList(bytes);
        }
        text += "\r\n";
      }
    }
    // A new name each time, so the backend never mistakes it for the last.
    auto path = dir.path() / ("registry" + std::to_string(generation++) + ".reg");
    // setenv is called with overwrite set, so the backend is pointed at the newest file each time.
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    ::setenv(kVariable, path.c_str(), 1);
  }
};

// The key path holds the process id, so test processes running at once use different keys.
TestRegistry::TestRegistry()
    : key_path_(u"Software\\ZVXPP-tests-" + AsciiToUtf16(std::to_string(::getpid()))),
      state_(std::make_unique<State>()) {
  // The prior value is saved before the first Write replaces it.
  if (const char* previous = std::getenv(kVariable)) {
    state_->previous = previous;
    state_->had_previous = true;
  }
  // operator[] creates the top key with no values, so the file lists it even before any Set.
  state_->keys[key_path_];
  state_->Write();
}

TestRegistry::~TestRegistry() {
  if (state_->had_previous) {
    ::setenv(kVariable, state_->previous.c_str(), 1);
  } else {
    ::unsetenv(kVariable);
  }
}

void TestRegistry::Set(std::u16string_view sub_key, std::u16string_view name, uint32_t type,
                       const std::vector<uint8_t>& data, uint32_t /*view*/) {
  // The view is ignored: both views share one key map. Setting the same name again replaces its
  // type and bytes.
  std::u16string key = sub_key.empty() ? key_path_ : key_path_ + u"\\" + std::u16string(sub_key);
  state_->keys[key][std::u16string(name)] = {type, data};
  state_->Write();
}

void TestRegistry::AddKey(std::u16string_view sub_key, uint32_t /*view*/) {
  // Adds the key if it is absent, leaves its existing values alone, and then rewrites the file.
  state_->keys[key_path_ + u"\\" + std::u16string(sub_key)];
  state_->Write();
}

bool RegistryIsWritable() { return false; }

bool AnsiCodePageIsUtf8() { return true; }

// Both pages are mapped read-write, then the second is set to PROT_NONE, so touching
// readable_end() faults; any failure aborts the process.
GuardedPage::GuardedPage() : size_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))) {
  void* pages = ::mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) std::abort();
  base_ = static_cast<uint8_t*>(pages);
  if (::mprotect(base_ + size_, size_, PROT_NONE) != 0) std::abort();
}

GuardedPage::~GuardedPage() { ::munmap(base_, 2 * size_); }

bool MakeFifo(const std::u16string& path) {
  return ::mkfifo(std::filesystem::path(path).string().c_str(), 0666) == 0;
}

// Opens the file read-write without creating it; flock takes an advisory lock, which only other
// flock users honor.
ExclusiveFileHold::ExclusiveFileHold(const std::u16string& path) {
  std::string native = Utf16ToUtf8(path);
  for (auto& c : native) {
    if (c == '\\') c = '/';
  }
  int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
  // If the lock is already taken, the descriptor is closed and held() reports false.
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    fd = -1;
  }
  handle_ = fd;
}

ExclusiveFileHold::~ExclusiveFileHold() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool ExclusiveFileHold::held() const { return handle_ >= 0; }

}  // namespace zvxpp::testing
