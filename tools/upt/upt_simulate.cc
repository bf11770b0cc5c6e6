#include "upt_simulate.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "upt_bytes.h"
#include "upt_commands.h"
#include "upt_explain.h"
#include "zvxpp/zvxpp.h"

namespace upt {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using zvxpp::TraceSlot;

// ---- the script ---------------------------------------------------------------------

namespace {

struct ActionName {
  const char* name;
  UserAction action;
};
constexpr ActionName kActions[] = {{"show", UserAction::kShow},
                                   {"skip", UserAction::kSkip},
                                   {"click", UserAction::kClick},
                                   {"delete", UserAction::kDelete},
                                   {"close", UserAction::kClose}};

const char* NameOf(UserAction action) {
  for (const ActionName& a : kActions) {
    if (a.action == action) return a.name;
  }
  return "?";
}

bool Closable(const SlotName& slot) { return slot.slot == TraceSlot::kPm || slot.slot == TraceSlot::kNewBanner; }

}  // namespace

std::vector<ScriptStep> ParseScript(const std::string& text, int days) {
  std::vector<ScriptStep> steps;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string day_word, slot_word, action_word, extra;
    if (!(words >> day_word)) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (!(words >> slot_word >> action_word) || (words >> extra)) {
      throw RunInputError(where + "expected \"<day> <slot> <action>\"");
    }
    ScriptStep step;
    size_t used = 0;
    try {
      step.day = std::stoi(day_word, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != day_word.size() || step.day < 1 || step.day > days) {
      throw RunInputError(where + "day \"" + day_word + "\" is not a number from 1 to " + std::to_string(days));
    }
    step.slot = FindSlot(slot_word);
    if (step.slot == nullptr) {
      throw RunInputError(where + "unknown slot \"" + slot_word + "\" (expected pm, icon, banner, newbanner)");
    }
    bool known = false;
    for (const ActionName& a : kActions) {
      if (action_word == a.name) {
        step.action = a.action;
        known = true;
      }
    }
    if (!known) {
      throw RunInputError(where + "unknown action \"" + action_word + "\" (expected show, skip, click, delete, close)");
    }
    if (step.action == UserAction::kClose && !Closable(*step.slot)) {
      throw RunInputError(where + "close applies to pm (its tip) and newbanner only");
    }
    steps.push_back(step);
  }
  return steps;
}

// ---- one day ---------------------------------------------------------------------------

namespace {

struct SlotDay {
  const SlotName* slot;
  Choice choice;
  std::vector<std::string> done;    // actions carried out
  std::vector<std::string> missed;  // actions the day's offer left nothing to act on
};

struct DayResult {
  int day;
  int64_t date;
  std::vector<SlotDay> slots;
  std::vector<std::string> written;  // "file [section] key=value"
  std::vector<std::string> removed;
};

bool Record(const SlotName& slot, UserAction action) {
  const int32_t type = slot.record_type;
  const bool pm = slot.engine == zvxpp::EngineKind::kPm;
  switch (action) {
    case UserAction::kShow:
      return pm ? PM_WriteShowW(type) != 0 : HD_WriteShowW(type) != 0;
    case UserAction::kClick:
      return pm ? PM_WriteClickedW(type) != 0 : HD_WriteClickedW(type) != 0;
    case UserAction::kDelete:
      return pm ? PM_WriteDeleteW(type) != 0 : HD_WriteDeleteW(type) != 0;
    case UserAction::kClose:
      return pm ? PM_WriteMiniTipCloseW(type) != 0 : HD_WriteNewBannerCloseW(type) != 0;
    case UserAction::kSkip:
      return true;
  }
  return false;
}

std::set<std::string> Flatten(const std::map<std::string, std::vector<std::string>>& files) {
  std::set<std::string> lines;
  for (const auto& [file, entries] : files) {
    for (const std::string& entry : entries) lines.insert(file + " " + entry);
  }
  return lines;
}

// "file [section] key" of a flattened line.
std::string KeyPart(const std::string& line) { return line.substr(0, line.find('=')); }

DayResult RunDay(const fs::path& config, const HostJson& host, const fs::path& marks, int day, int64_t date,
                 const std::vector<ScriptStep>& script) {
  DayResult result{day, date, {}, {}, {}};
  const std::set<std::string> before = Flatten(ReadMarkFiles(marks));
  {
    HostRun run(config, host);
    for (const SlotName& slot : kSlotNames) result.slots.push_back(SlotDay{&slot, run.Ask(slot), {}, {}});
    for (SlotDay& s : result.slots) {
      std::vector<UserAction> actions;
      bool skip = false;
      for (const ScriptStep& step : script) {
        if (step.day != day || step.slot != s.slot) continue;
        if (step.action == UserAction::kSkip) skip = true;
        if (step.action != UserAction::kShow && step.action != UserAction::kSkip) actions.push_back(step.action);
      }
      if (!s.choice.offered) {
        for (UserAction a : actions) s.missed.push_back(NameOf(a));
        continue;
      }
      if (skip) {
        s.done.push_back("skip");
      } else {
        actions.insert(actions.begin(), UserAction::kShow);
      }
      for (UserAction a : actions) {
        s.done.push_back(std::string(NameOf(a)) + (Record(*s.slot, a) ? "" : " (nothing written)"));
      }
    }
  }
  const std::set<std::string> after = Flatten(ReadMarkFiles(marks));
  std::set<std::string> keys_after;
  for (const std::string& line : after) keys_after.insert(KeyPart(line));
  for (const std::string& line : after) {
    if (!before.contains(line)) result.written.push_back(line);
  }
  for (const std::string& line : before) {
    if (!keys_after.contains(KeyPart(line))) result.removed.push_back(KeyPart(line));
  }
  return result;
}

std::string ChoiceShort(const Choice& c) { return NodeKeyText(c.node_key) + "#" + std::to_string(c.need_index); }

void PrintText(const DayResult& d) {
  std::string line = "day " + std::to_string(d.day) + " " + DayToIso(d.date).value_or(std::to_string(d.date)) + ":";
  bool first = true;
  for (const SlotDay& s : d.slots) {
    line += first ? " " : "; ";
    first = false;
    line += std::string(s.slot->name) + " ";
    if (!s.choice.offered) {
      line += "none";
    } else {
      line += ChoiceShort(s.choice);
      for (const std::string& done : s.done) line += " " + done;
    }
    for (const std::string& missed : s.missed) line += " (" + missed + ": nothing offered)";
  }
  std::cout << line << "\n";
  for (const std::string& w : d.written) std::cout << "  + " << w << "\n";
  for (const std::string& r : d.removed) std::cout << "  - " << r << "\n";
}

ordered_json DayJson(const DayResult& d) {
  ordered_json out;
  out["day"] = d.day;
  out["date"] = DayToIso(d.date).value_or(std::to_string(d.date));
  ordered_json slots = ordered_json::array();
  for (const SlotDay& s : d.slots) {
    ordered_json slot;
    slot["slot"] = s.slot->name;
    slot["offered"] = s.choice.offered;
    slot["node"] = s.choice.offered ? ordered_json(NodeKeyText(s.choice.node_key)) : ordered_json(nullptr);
    slot["need"] = s.choice.offered ? ordered_json(s.choice.need_index) : ordered_json(nullptr);
    slot["actions"] = s.done;
    slot["not_offered"] = s.missed;
    slots.push_back(std::move(slot));
  }
  out["slots"] = std::move(slots);
  out["marks_written"] = d.written;
  out["marks_removed"] = d.removed;
  return out;
}

}  // namespace

// ---- the command ------------------------------------------------------------------------

int Simulate(const SimulateArgs& args) {
  auto fail = [](const std::string& file, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), problem.c_str());
    return kExitBadInput;
  };
  int64_t start = 0;
  try {
    start = DayFromOption(args.start, "--start");
  } catch (const RunInputError& e) {
    return fail(args.start, e.what());
  }
  if (args.days < 1 || args.days > 3660) return fail(std::to_string(args.days), "--days expects 1 to 3660");
  std::optional<HostJson> host = LoadHostFile(args.host);
  if (!host) return kExitBadInput;
  std::vector<ScriptStep> script;
  if (!args.script.empty()) {
    std::string error;
    const std::optional<Bytes> bytes = ReadFile(args.script, error);
    if (!bytes) return fail(args.script, "cannot read: " + error);
    try {
      script = ParseScript(std::string(bytes->begin(), bytes->end()), args.days);
    } catch (const RunInputError& e) {
      return fail(args.script, e.what());
    }
  }
  if (!CheckConfigFile(args.input)) return kExitBadInput;

  fs::path marks;
  const bool scratch = args.marks.empty();
  try {
    if (scratch) {
      marks = MakeScratchFolder();
    } else {
      marks = args.marks;
      std::error_code ec;
      fs::create_directories(marks, ec);
      if (!fs::is_directory(marks) || !fs::is_empty(marks, ec) || ec) {
        throw RunInputError("--marks must name an empty or new folder (the simulation starts without marks)");
      }
    }
  } catch (const std::exception& e) {
    return fail(args.marks, e.what());
  }

  int code = kExitOk;
  {
    HostOs os(zvxpp::os::Current(), marks, start);
    zvxpp::os::ScopedOverride installed(os.services());
    ordered_json days = ordered_json::array();
    try {
      for (int day = 1; day <= args.days; ++day) {
        const int64_t date = start + day - 1;
        os.set_day(date);
        os.set_pid(static_cast<uint32_t>(1000 + day));
        const DayResult result = RunDay(args.input, *host, marks, day, date, script);
        if (args.json) {
          days.push_back(DayJson(result));
        } else {
          PrintText(result);
        }
      }
    } catch (const RunInputError& e) {
      code = fail(args.input, e.what());
    }
    if (args.json && code == kExitOk) {
      ordered_json out;
      out["file"] = args.input;
      out["days"] = std::move(days);
      std::cout << out.dump(2) << "\n";
    }
  }
  if (scratch) {
    std::error_code ec;
    fs::remove_all(marks, ec);
  }
  return code;
}

}  // namespace upt
