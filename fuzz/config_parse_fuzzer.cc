// Parses arbitrary bytes as a configuration, as OpenConfigFile does once it
// has read the file. Each input is parsed as given (mostly rejected by the
// integrity check) and again with its header repaired, so that mutations
// reach the sections behind the check. What the repaired parse holds is
// then written, parsed and written again: the two writes must agree except
// for the header fields the writer draws at random.
//
// Engine mode: the repaired input is loaded by both export families, which
// then walk their nodes and answer every content, record and query export
// over it. The repaired parse the write-back check examines is the PM
// family's own (a further parse of the same bytes would run the same code
// again). The OS seam is a sandbox: the configuration is the only file that
// exists, every write is refused, the clock, folders and host path are
// fixed, the registry is empty and the log is off.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/utf.h"
#include "container/config.h"
#include "interface/families.h"
#include "support/fake_os.h"
#include "zvxpp/zvxpp.h"

namespace {

// Sets the size field to the real size and the sum to the two addends.
void RepairHeader(std::vector<uint8_t>& bytes) {
  const auto size = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
  const uint32_t add1 = bytes[6] | (bytes[7] << 8);
  const uint32_t add2 = bytes[10] | (bytes[11] << 8);
  const uint32_t sum = add1 + add2;
  for (int i = 0; i < 3; ++i) bytes[13 + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> (8 * i));
}

std::vector<uint8_t> Saved(zvxpp::Config& config) {
  zvxpp::WriteStream out;
  config.SaveToStream(out);
  std::vector<uint8_t> bytes = out.Release();
  // Fillers, addends and sum drawn at random; zero still passes the check.
  for (size_t i = 4; i < 16; ++i) bytes[i] = 0;
  return bytes;
}

// False when the write-back was not compared: the parse filled in so many
// items past the end of the data (empty images, blocks, nodes; bounded, but
// slow to write and parse again) that the input is not worth keeping.
//
// `parsed` are the bytes `config` was parsed from. When the write gives
// them back unchanged (but for the random header fields, which the parse
// reads only for the check that zeros pass), parsing it again would rebuild
// `config` itself, so there is nothing more to compare.
bool CheckWriteBackIsStable(zvxpp::Config& config, std::span<const uint8_t> parsed) {
  std::vector<uint8_t> first = Saved(config);
  if (first.size() > 4 * parsed.size() + 4096) return false;
  if (first.size() == parsed.size() && std::equal(first.begin(), first.begin() + 4, parsed.begin()) &&
      std::equal(first.begin() + 16, first.end(), parsed.begin() + 16)) {
    return true;
  }
  std::vector<uint8_t> second = Saved(*zvxpp::ParseConfig(first));
  if (first != second) {
    std::fprintf(stderr, "write-back differs: %zu bytes, then %zu bytes\n", first.size(), second.size());
    std::abort();
  }
  return true;
}

// A host passes its description's texts as the decimal addresses of them.
std::u16string AddressText(const char16_t* text) {
  return zvxpp::Utf8ToUtf16(std::to_string(reinterpret_cast<intptr_t>(text)));
}

constexpr char16_t kConfigPath[] = u"C:\\fuzz\\popconfig.upt";

// Serves the configuration being fuzzed as the one file there is; nothing
// else can be read, and nothing can be written. In force from construction.
class SandboxOs : public zvxpp::testing::ScopedFakeOs {
 public:
  SandboxOs() {
    arguments = std::vector<std::u16string>{};
    host_executable_path = u"C:\\fuzz\\host.exe";
    now = zvxpp::os::LocalDateTime{2024, 1, 1, 18, 0, 0, 0};
    environment = std::map<std::u16string, std::u16string>{{u"LOCALAPPDATA", u"C:\\fuzz\\local"},
                                                            {u"ProgramData", u"C:\\fuzz\\data"}};
    SetRegistry("");
  }
  std::vector<uint8_t> config;

  bool FileExists(const std::u16string& path) override { return path == kConfigPath; }
  bool DirectoryExists(const std::u16string&) override { return false; }
  zvxpp::os::Status MakeDirectory(const std::u16string&) override { return zvxpp::os::kErrorAccessDenied; }
  zvxpp::os::Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
    if (path == kConfigPath) return config;
    return zvxpp::os::Status(zvxpp::os::kErrorFileNotFound);
  }
  bool CreateEmptyFile(const std::u16string&) override { return false; }
  std::unique_ptr<zvxpp::os::WritableFile> OpenForAppend(const std::u16string&) override { return nullptr; }
  bool RemoveFile(const std::u16string&) override { return false; }
  bool RenameFile(const std::u16string&, const std::u16string&) override { return false; }
  bool CopyWholeFile(const std::u16string&, const std::u16string&) override { return false; }
  uint32_t FileAttributes(const std::u16string&) override { return 0xFFFFFFFFu; }
  bool ChangeFileAttributes(const std::u16string&, uint32_t) override { return false; }
  zvxpp::os::Status WriteWholeFile(const std::u16string&, std::span<const uint8_t>, zvxpp::os::WriteMode) override {
    return zvxpp::os::kErrorAccessDenied;
  }
  zvxpp::os::Status ReplaceExistingFile(const std::u16string&, const std::u16string&) override {
    return zvxpp::os::kErrorAccessDenied;
  }
  std::unique_ptr<zvxpp::os::FileLock> AcquireFileLock(const std::u16string&, uint32_t) override { return nullptr; }
};

// The host description every load is given (fixed, so built once).
const ZvxList* Description() {
  static const ZvxList* description = [] {
    static const char16_t kLan[] = u"de";
    static const char16_t kVersion[] = u"12.3.4.5";
    static const char16_t kInsur[] = u"fuzz";
    ZvxList* list = NVL_Create();
    const std::u16string lines[] = {
        u"nPt=1", u"nLicense=2", u"nTrialDay=14", u"nUsr=0",
        u"sLan=" + AddressText(kLan), u"sVersion=" + AddressText(kVersion),
        u"sInsur=" + AddressText(kInsur)};
    for (const std::u16string& line : lines) NVL_Add(list, line.c_str());
    return list;
  }();
  return description;
}

// What a host does with a loaded PM engine: every query, every content
// request of every kind and slot, every record. `flag4` is passed to the
// content requests beside 0.
void DrivePm(int32_t flag4) {
  const int32_t flags[] = {0, flag4};
  PM_IsShow();
  PM_IsShowTip();
  for (int32_t flag : flags) {
    for (int32_t type = -1; type <= 12; ++type) {
      ZvxList* list = nullptr;
      if (PM_GetImage(&list, flag, type) != 0) PM_FreeList(&list);
      if (PM_GetText(&list, flag, type) != 0) PM_FreeList(&list);
      if (PM_GetFont(&list, flag, type) != 0) PM_FreeList(&list);
    }
  }
  for (int32_t type = -1; type <= 4; ++type) {
    PM_GetPromSwitch(type);
    PM_GetUrl(type);
    PM_GetStat(type);
    PM_WriteShowW(type);
    PM_WriteClickedW(type);
    PM_ReadShowR(type);
    PM_ReadClickedR(type);
    PM_WriteMiniTipCloseW(type);
    PM_WriteDeleteW(type);
  }
}

// The same for HD; `font_index` (-1..10, picked by the input) is the font
// asked of every slot.
void DriveHd(int32_t flag4, int32_t font_index) {
  const int32_t flags[] = {0, flag4};
  if (HD_LoadConfig(kConfigPath, Description()) != 0) {
    HD_IsShowIcon();
    HD_IsShowBanner();
    HD_IsShowNewBanner();
    for (int32_t flag : flags) {
      ZvxList* list = nullptr;
      HD_GetIcon(&list, flag);
      HD_FreeList(&list);
      HD_GetBanner(&list, flag);
      HD_FreeList(&list);
      HD_GetNewBanner(&list, flag);
      HD_FreeList(&list);
      for (int32_t type = 0; type <= 4; ++type) {
        HD_GetFontInfo(&list, flag, type, font_index);
        HD_FreeList(&list);
      }
      for (int32_t ch = -1; ch <= 11; ++ch) HD_GetText(ch, flag);
    }
    for (int32_t type = 0; type <= 4; ++type) {
      HD_GetCurrentPopWindowRound(type);
      HD_GetClickedState(type);
      HD_GetUrl(type);
      HD_GetStat(type);
      HD_WriteShowW(type);
      HD_WriteClickedW(type);
      HD_ReadShowR(type);
      HD_ReadClickedR(type);
      HD_WriteNewBannerCloseW(type);
      HD_ReadNewBannerCloseR(type);
      HD_WriteDeleteW(type);
    }
    HD_IsShowNewBanner();
  }
  HD_UnLoad();
}

SandboxOs& Sandbox() {
  static SandboxOs* sandbox = new SandboxOs();
  return *sandbox;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  if (size < zvxpp::FileHeader::kSize) {
    zvxpp::ParseConfig(input);
    return 0;
  }
  std::vector<uint8_t> repaired(input.begin(), input.end());
  RepairHeader(repaired);
  // An input whose header already holds is parsed once, below.
  if (!std::equal(repaired.begin(), repaired.end(), input.begin())) zvxpp::ParseConfig(input);
  Sandbox().config = std::move(repaired);
  // The file exists, so the family loads (an empty container when the bytes
  // fail the check).
  if (PM_LoadConfig(kConfigPath, Description()) == 0 || !zvxpp::PmFamily().engine->config_) {
    std::fprintf(stderr, "the sandbox's configuration did not load\n");
    std::abort();
  }
  // Before any request, so that the parse is compared as read. -1 keeps
  // the input out of the corpus.
  if (!CheckWriteBackIsStable(*zvxpp::PmFamily().engine->config_, Sandbox().config)) {
    PM_UnLoad();
    return -1;
  }
  DrivePm(static_cast<int32_t>(data[size - 1]) - 128);
  PM_UnLoad();
  DriveHd(static_cast<int32_t>(data[size - 1]) - 128, static_cast<int32_t>(data[size - 2] % 12) - 1);
  return 0;
}
