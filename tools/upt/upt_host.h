// Running the library's engines the way a host does, for explain, simulate
// and preview: a host description read from JSON, a system seam that
// controls the clock and keeps marks inside one folder, and the two engine
// families loaded through the library's own load calls.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/trace.h"
#include "interface/name_value_list.h"
#include "platform/os/os.h"

namespace zvxpp {
class PmEngine;
class HdEngine;
}  // namespace zvxpp

namespace upt {

// Bad input for a run (host description, script, date): the message is the
// problem without the file name.
class RunInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The host description: the members a host puts into its load call. A
// member left out is left out of the list too, so the library's default
// applies.
struct HostJson {
  std::optional<int32_t> product_type, licence, trial_days, user_kind;
  std::optional<std::u16string> insur, language, version;
};

// Reads host.json: an object with any of "nPt", "nLicense", "nTrialDay",
// "nUsr" (integers) and "sInsur", "sLan", "sVersion" (strings). Throws
// RunInputError naming the member on anything else.
HostJson ParseHostJson(const std::string& text);

// The system as a simulated host run sees it: the local clock stands at
// noon of `day`, every %NAME% and every shell folder resolves to a folder
// inside `marks_dir` (unless `redirect_folders` is false: then they are the
// machine's), and the process id is `pid`. Everything else is the real
// system; files and the registry are the sandbox's (upt_sandbox.h).
class HostOs final : public zvxpp::os::SystemWrapper, public zvxpp::os::ProcessWrapper {
 public:
  HostOs(const zvxpp::os::Services& target, std::filesystem::path marks_dir, int64_t day, bool redirect_folders = true);

  // What to install in force: the system and the process of this run.
  zvxpp::os::Services services() { return {.system = this, .process = this}; }

  void set_day(int64_t day) { day_ = day; }
  void set_pid(uint32_t pid) { pid_ = pid; }
  int64_t day() const { return day_; }

  zvxpp::os::LocalDateTime LocalNow() override;
  uint32_t CurrentProcessId() override { return pid_; }
  std::u16string ExpandEnvironment(const std::u16string& text) override;
  std::optional<std::u16string> EnvironmentVariable(const std::u16string& name) override;
  std::u16string ShellFolderPath(uintptr_t owner_window, int32_t csidl) override;

 private:
  std::u16string Inside(std::u16string_view name) const;

  std::u16string marks_dir_;  // Windows form, no trailing separator
  int64_t day_;
  bool redirect_folders_;
  uint32_t pid_ = 4242;
};

// The slots a host asks about, in the order explain and simulate print them.
struct SlotName {
  zvxpp::EngineKind engine;
  zvxpp::TraceSlot slot;
  const char* name;     // "pm", "icon", "banner", "newbanner"
  int32_t record_type;  // nType of the record calls
};
extern const SlotName kSlotNames[4];
const SlotName* FindSlot(std::string_view name);

// Where a slot's choice fell.
struct Choice {
  bool offered = false;
  uint32_t node_key = 0;
  int32_t need_index = -1;
  bool tip = false;  // PM: whether the small tip shows beside the promotion
};

// One host run: both families loaded with the configuration and the host
// description, unloaded again on destruction. At most one exists at a time
// (the families are process-wide).
class HostRun {
 public:
  // Loads both families; throws RunInputError when the configuration does
  // not load.
  HostRun(const std::filesystem::path& config, const HostJson& host);
  ~HostRun();
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // Sets the observer of both engines (none: nullptr).
  void SetTrace(zvxpp::TraceObserver* observer);
  // Asks the engine whether the slot shows, as a host does.
  Choice Ask(const SlotName& slot);

  zvxpp::PmEngine& pm();
  zvxpp::HdEngine& hd();

 private:
  ZvxList description_;
  std::u16string insur_, lan_, version_;  // the texts the list points to
};

// "4/1/2": position, round and number of a node key.
std::string NodeKeyText(uint32_t key);

// One value of a mark file.
struct MarkValue {
  std::string file;  // relative to the folder read, generic form
  std::string section, key, value;
  auto operator<=>(const MarkValue&) const = default;
};

// Every value of the mark files under `dir` (lock files and the sandbox's
// registry file left out), sorted.
std::vector<MarkValue> ReadMarkValues(const std::filesystem::path& dir);

}  // namespace upt
