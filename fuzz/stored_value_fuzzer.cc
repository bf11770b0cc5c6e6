// Runs the audience rules and the mark operations of both engines on entry
// texts, codes, an INI file and registry contents that the input supplies,
// through a test double of the OS seam (fixed clock, folders in a private
// temporary folder, registry from the input's ".reg" text), with the log on
// for some inputs so that log lines are formatted too.
//
// Locations are not taken from the input: each entry's first field is
// replaced by one of a few places inside the temporary folder or a registry
// root, so that nothing outside it is read or written.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "container/condition.h"
#include "engine/records/records.h"
#include "engine/rules/check_needs.h"
#include "engine/rules/stored_value_rules.h"
#include "engine/hd_engine.h"
#include "engine/pm_engine.h"
#include "platform/system_info.h"
#include "platform/log.h"
#include "support/fake_os.h"

namespace {

namespace fs = std::filesystem;

fs::path g_folder;
std::unique_ptr<zvxpp::testing::ScopedFakeOs> g_os;

std::u16string InFolder(const std::string& name) { return zvxpp::Utf8ToUtf16((g_folder / name).string()); }

// Field 0 of an entry: a place the fuzzer owns. Mark entries are written,
// so they never name a registry root (which as a file would be a bare name
// in the current folder).
std::u16string Location(uint8_t selector, bool may_be_registry) {
  switch (selector % (may_be_registry ? 6 : 5)) {
    case 0: return InFolder("m.ini");
    case 1: return u"%LOCALAPPDATA%\\m.ini";
    case 2: return u"%localappdata%\\sub\\m.ini";
    case 3: return InFolder("missing.ini");
    case 4: return u"%ProgramData%\\m.ini";
    default: return u"HKEY_CURRENT_USER";
  }
}

std::unique_ptr<zvxpp::Block> Entry(FuzzedDataProvider& input, bool may_be_registry) {
  const uint8_t selector = input.ConsumeIntegral<uint8_t>();
  const uint8_t flag = input.ConsumeIntegral<uint8_t>();
  std::u16string text =
      Location(selector, may_be_registry) + u";" + zvxpp::Utf8ToUtf16(input.ConsumeRandomLengthString(160));
  auto block = std::make_unique<zvxpp::Block>();
  block->ToBytes(text, flag);
  return block;
}

class NullRecorder : public zvxpp::NeedRecorder {
 public:
  void Record(zvxpp::Condition*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Memory-backed when the system has such a folder: every input saves mark
  // files, and a disk-backed folder flushes them on each replace.
  std::error_code error;
  const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  g_folder = base / ("zvxpp-stored-value-fuzzer-" + std::to_string(zvxpp::os::Default().process->CurrentProcessId()));
  fs::create_directories(g_folder);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(g_folder, ignored);
  });
  g_os = std::make_unique<zvxpp::testing::ScopedFakeOs>();
  g_os->module_path = InFolder("ZVXPP.dll");
  g_os->host_executable_path = InFolder("host.exe");
  g_os->now = zvxpp::os::LocalDateTime{2024, 1, 1, 18, 0, 0, 0};
  g_os->environment = std::map<std::u16string, std::u16string>{
      {u"LOCALAPPDATA", zvxpp::Utf8ToUtf16(g_folder.string())},
      {u"ProgramData", zvxpp::Utf8ToUtf16(g_folder.string())}};
  g_os->shell_folders[zvxpp::kCsidlLocalAppData] = zvxpp::Utf8ToUtf16(g_folder.string());
  g_os->shell_folders[zvxpp::kCsidlCommonAppData] = zvxpp::Utf8ToUtf16(g_folder.string());
  // Whole-file writes without the flush to disk that a real save makes: the
  // same bytes land, a thousand times faster.
  g_os->write_whole_file_hook = [](const std::u16string& path, std::span<const uint8_t> bytes,
                                   zvxpp::os::WriteMode) -> std::optional<zvxpp::os::Status> {
    std::string native = zvxpp::Utf16ToUtf8(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? zvxpp::os::kErrorSuccess : zvxpp::os::kErrorAccessDenied;
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The log costs more than the rules: one input in eight writes it.
  const bool log = (input.ConsumeIntegral<uint8_t>() & 7) == 0;
  g_os->arguments = std::vector<std::u16string>{log ? u"/formdebuglog" : u"/quiet"};
  g_os->SetRegistry(input.ConsumeRandomLengthString(1024));
  {
    // Every input starts from the same files: m.ini from the input, and the
    // files the records create absent, so that no input sees what an
    // earlier one wrote.
    std::error_code ignored;
    fs::remove(g_folder / "missing.ini", ignored);
    fs::remove_all(g_folder / "sub", ignored);
    std::string ini = input.ConsumeRandomLengthString(2048);
    std::ofstream(g_folder / "m.ini", std::ios::binary | std::ios::trunc).write(ini.data(),
                                                                                static_cast<std::streamsize>(ini.size()));
  }
  zvxpp::HostDescription pm_info{input.ConsumeIntegral<int32_t>(), input.ConsumeIntegralInRange<int32_t>(0, 16),
                                input.ConsumeIntegral<int32_t>(),  input.ConsumeIntegral<int32_t>(), u"tag",
                                u"de",                             u"12.3.4"};
  zvxpp::HostDescription hd_info{input.ConsumeIntegralInRange<uint8_t>(0, 7), pm_info.licence, pm_info.trial_days,
                                pm_info.user_kind, u"tag", u"en", u"7.1"};
  const int32_t days = input.ConsumeIntegralInRange<int32_t>(-1000, 3000000);

  auto need = std::make_unique<zvxpp::Condition>();
  zvxpp::IndexedBlockList counters;
  const int entries = input.ConsumeIntegralInRange(0, 10);
  for (int i = 0; i < entries && input.remaining_bytes() > 0; ++i) {
    switch (input.ConsumeIntegralInRange(0, 9)) {
      case 0: need->check_list_.push_back(Entry(input, false)); break;
      case 1: need->days_list_.push_back(Entry(input, true)); break;
      case 2: need->process_id_list_.push_back(Entry(input, false)); break;
      case 3: counters.push_back(Entry(input, false)); break;
      case 4: need->show_marks_.push_back(Entry(input, false)); break;
      case 5: need->process_id_marks_.push_back(Entry(input, false)); break;
      case 6: need->click_marks_.push_back(Entry(input, false)); break;
      case 7: need->delete_marks_.push_back(Entry(input, false)); break;
      default: need->tip_close_marks_.push_back(Entry(input, false)); break;
    }
  }
  zvxpp::NeedList needs;
  needs.push_back(std::move(need));
  zvxpp::Condition* chosen = needs.front().get();

  zvxpp::PmEngine pm;
  zvxpp::HdEngine hd;
  pm.SetProductInfo(pm_info);
  hd.SetProductInfo(hd_info);
  for (const zvxpp::EngineBase* engine : {static_cast<const zvxpp::EngineBase*>(&pm),
                                             static_cast<const zvxpp::EngineBase*>(&hd)}) {
    zvxpp::RuleContext ctx;
    ctx.engine = engine;
    ctx.kind = engine == &pm ? zvxpp::EngineKind::kPm : zvxpp::EngineKind::kHd;
    ctx.days = days;
    if (ctx.kind == zvxpp::EngineKind::kHd) ctx.product_word = zvxpp::GetProductCode(hd_info.product_type);
    NullRecorder recorder;
    zvxpp::CheckNeeds(ctx, needs, &counters, recorder);
    zvxpp::CheckDays(ctx, chosen->DaysList());
    zvxpp::IsShowTipNeed(ctx, *chosen);
    zvxpp::CheckLimitTotalNum(ctx, counters);
    const int32_t type = 1 + static_cast<int32_t>(days & 3);
    zvxpp::WriteShowW(ctx, chosen, type);
    zvxpp::WriteClickedW(ctx, chosen, type);
    zvxpp::WriteCloseW(ctx, chosen, type);
    zvxpp::ReadShowR(ctx, chosen, type);
    zvxpp::ReadClickedR(ctx, chosen, type);
    zvxpp::ReadNewBannerCloseR(ctx, chosen, type);
    zvxpp::WriteDeleteW(ctx, chosen);
    zvxpp::DeleteFlag(ctx, chosen, 0);
  }
  return 0;
}
