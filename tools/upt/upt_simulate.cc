/*
 * Runs a configuration day by day on a sandboxed machine and reports what each slot offers and
 * which marks change. ParseScript turns a text script into steps of day, slot and action. Simulate
 * checks its options, sets up one RunMachine for the whole run, then for each day sets the host's
 * date and process id and calls RunDay. RunDay asks every slot with tracing on, replays that day's
 * scripted actions through the engines' write functions, and uses MarkWatch to tie each change in
 * the mark folder to its cause. Output is one text line per day, or one JSON document at the end.
 */
#include "upt_simulate.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "upt_bytes.h"
#include "upt_commands.h"
#include "upt_input.h"
#include "upt_explain.h"
#include "upt_sandbox.h"
#include "zvxpp/zvxpp.h"

namespace upt {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using zvxpp::TraceSlot;

// ---- the script ---------------------------------------------------------------------

namespace {

// The upper bound for both --days and the day numbers in a script.
constexpr int kMaxDays = 3660;

struct ActionName {
  const char* name;
  UserAction action;
};
// One table serves both ParseScript, which maps names to actions, and NameOf, which maps actions
// back to names.
constexpr ActionName kActions[] = {{"show", UserAction::kShow},
                                   {"skip", UserAction::kSkip},
                                   {"click", UserAction::kClick},
                                   {"delete", UserAction::kDelete},
                                   {"close", UserAction::kClose}};

const char* NameOf(UserAction action) {
  for (const ActionName& a : kActions) {
    if (a.action == action) return a.name;
  }
  // An action missing from the table prints as "?".
  return "?";
}

// Close is accepted only for these two slots; ParseScript enforces this.
bool Closable(const SlotName& slot) { return slot.slot == TraceSlot::kPm || slot.slot == TraceSlot::kNewBanner; }

}  // namespace

std::vector<ScriptStep> ParseScript(const std::string& text, int days) {
  std::vector<ScriptStep> steps;
  std::istringstream in(text);
  std::string line;
  // number counts every line, blank and comment-only lines included, so each error names the
  // line's real position in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    // Everything from '#' onwards is a comment; a line left with no words is skipped.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string day_word, slot_word, action_word, extra;
    if (!(words >> day_word)) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    // A line must have exactly three words: fewer, or any fourth word, is an error.
    if (!(words >> slot_word >> action_word) || (words >> extra)) {
      throw RunInputError(where + "expected \"<day> <slot> <action>\"");
    }
    ScriptStep step;
    size_t used = 0;
    try {
      // stoi must consume the whole word. "3x" stops after one character and is rejected; a
      // non-number or an out-of-range value throws and is rejected through used = 0.
      step.day = std::stoi(day_word, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // Days run from 1 to days inclusive; Simulate passes kMaxDays here, not --days.
    if (used != day_word.size() || step.day < 1 || step.day > days) {
      throw RunInputError(where + "day \"" + day_word + "\" is not a number from 1 to " + std::to_string(days));
    }
    step.slot = FindSlot(slot_word);
    if (step.slot == nullptr) {
      throw RunInputError(where + "unknown slot \"" + slot_word + "\" (expected pm, icon, banner, newbanner)");
    }
    bool known = false;
    // The action names are distinct, so at most one entry matches.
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
    // Steps keep file order. A duplicated step, other than show or skip, acts once more for each
    // copy.
    steps.push_back(step);
  }
  return steps;
}

// ---- one day ---------------------------------------------------------------------------

namespace {

// One slot's outcome for one day; RunDay builds these in kSlotNames order.
struct SlotDay {
  const SlotName* slot;
  Choice choice;
  std::vector<std::string> done;    // actions carried out
  std::vector<std::string> missed;  // actions the day's offer left nothing to act on
  std::string held_back;            // when not offered: which rule held the slot back
};

// A mark value written or removed, and what did it ("selection" for the
// delete pass that runs while the slots are asked, else "<slot> <action>").
struct MarkChange {
  MarkValue mark;
  // True when the key disappeared; mark then holds the value the key last had.
  bool removed = false;
  std::string by;
};

struct DayResult {
  int day;
  int64_t date;
  std::vector<SlotDay> slots;
  std::vector<MarkChange> changes;  // in the order they were made
};

// Writes the record for one user action through the slot's engine, with PM_ functions for the pm
// engine and HD_ functions otherwise, using the slot's record type. Skip writes nothing and counts
// as done; false means the write function returned 0.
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

// A mark's identity without its value, used to tell a removed key apart from one whose value
// changed.
bool SameKey(const MarkValue& a, const MarkValue& b) {
  return a.file == b.file && a.section == b.section && a.key == b.key;
}

// Watches the mark folder and notes every change since the last look.
class MarkWatch {
 public:
  MarkWatch(const fs::path& dir, std::vector<MarkChange>& changes)
      : dir_(dir), changes_(changes), state_(ReadMarkValues(dir)) {}

  // binary_search needs state_ sorted, as ReadMarkValues returns it. A value not found exactly
  // counts as written, so a changed value shows once, as written with its new value. A key counts
  // as removed only when its file, section and key all vanish.
  void Look(const std::string& by) {
    std::vector<MarkValue> now = ReadMarkValues(dir_);
    for (const MarkValue& value : now) {
      if (!std::binary_search(state_.begin(), state_.end(), value)) changes_.push_back({value, false, by});
    }
    for (const MarkValue& value : state_) {
      const bool kept = std::any_of(now.begin(), now.end(), [&](const MarkValue& v) { return SameKey(v, value); });
      if (!kept) changes_.push_back({value, true, by});
    }
    // The new reading becomes the base, so each Look reports only what changed since the one
    // before.
    state_ = std::move(now);
  }

 private:
  fs::path dir_;
  std::vector<MarkChange>& changes_;
  std::vector<MarkValue> state_;
};

// A fresh HostRun loads the configuration each day, and the watch starts from the marks as the day
// begins.
DayResult RunDay(const fs::path& config, const HostJson& host, const fs::path& marks, int day, int64_t date,
                 const std::vector<ScriptStep>& script) {
  DayResult result{day, date, {}, {}};
  MarkWatch watch(marks, result.changes);
  HostRun run(config, host);
  ExplainRecorder recorder;
  // Tracing is on only while the slots are asked, so the recorder holds only the nodes the
  // selection visited for each slot.
  run.SetTrace(&recorder);
  for (const SlotName& slot : kSlotNames) {
    recorder.BeginQuestion(slot.slot);
    result.slots.push_back(SlotDay{&slot, run.Ask(slot), {}, {}, {}});
  }
  run.SetTrace(nullptr);
  // Anything written while the slots were asked, such as the delete pass, is attributed to
  // "selection".
  watch.Look("selection");
  for (SlotDay& s : result.slots) {
    std::vector<UserAction> actions;
    bool skip = false;
    for (const ScriptStep& step : script) {
      // Slots are compared by pointer, so a step matches only when FindSlot returned the very
      // kSlotNames entry being run.
      if (step.day != day || step.slot != s.slot) continue;
      if (step.action == UserAction::kSkip) skip = true;
      // Show and skip only decide how the slot is shown; every other action is collected in script
      // order.
      if (step.action != UserAction::kShow && step.action != UserAction::kSkip) actions.push_back(step.action);
    }
    // A slot that is not offered has nothing to act on: the reason comes from the trace, and every
    // scripted action is listed as missed.
    if (!s.choice.offered) {
      SlotReport report{s.slot, s.choice, recorder.NodesFor(s.slot->slot), {}};
      if (report.nodes.empty()) report.no_node_reason = NoNodeReason(run, *s.slot);
      s.held_back = HeldBackText(report);
      for (UserAction a : actions) s.missed.push_back(NameOf(a));
      continue;
    }
    // Show is implied unless the day scripts skip. "2 pm click" gives show then click, while "2 pm
    // skip" together with "2 pm click" gives skip then click.
    if (skip) {
      s.done.push_back("skip");
    } else {
      actions.insert(actions.begin(), UserAction::kShow);
    }
    for (UserAction a : actions) {
      s.done.push_back(std::string(NameOf(a)) + (Record(*s.slot, a) ? "" : " (nothing written)"));
      // A look after each action ties every mark change to the action that made it.
      watch.Look(std::string(s.slot->name) + " " + NameOf(a));
    }
  }
  return result;
}

std::string ChoiceShort(const Choice& c) { return NodeKeyText(c.node_key) + "#" + std::to_string(c.need_index); }

void PrintText(const DayResult& d) {
  // A date that DayToIso cannot render prints as its day number. The line reads like "day 1
  // <date>: pm <node>#0 show; icon none (...)", followed by one indented "+" or "-" line for each
  // mark change.
  std::string line = "day " + std::to_string(d.day) + " " + DayToIso(d.date).value_or(std::to_string(d.date)) + ":";
  bool first = true;
  for (const SlotDay& s : d.slots) {
    line += first ? " " : "; ";
    first = false;
    line += std::string(s.slot->name) + " ";
    if (!s.choice.offered) {
      line += "none (" + s.held_back + ")";
    } else {
      line += ChoiceShort(s.choice);
      for (const std::string& done : s.done) line += " " + done;
    }
    for (const std::string& missed : s.missed) line += " (" + missed + ": nothing offered)";
  }
  std::cout << line << "\n";
  for (const MarkChange& c : d.changes) {
    std::cout << "  " << (c.removed ? "- " : "+ ") << c.mark.file << " [" << c.mark.section << "] " << c.mark.key;
    if (!c.removed) std::cout << "=" << c.mark.value;
    std::cout << "  (" << c.by << ")\n";
  }
}

// A removal has no value field.
ordered_json ChangeJson(const MarkChange& c) {
  ordered_json out;
  out["file"] = c.mark.file;
  out["section"] = c.mark.section;
  out["key"] = c.mark.key;
  if (!c.removed) out["value"] = c.mark.value;
  out["by"] = c.by;
  return out;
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
    // Node and need are null when the slot is not offered, and held_back is null when it is, so
    // every key is always present.
    slot["node"] = s.choice.offered ? ordered_json(NodeKeyText(s.choice.node_key)) : ordered_json(nullptr);
    slot["need"] = s.choice.offered ? ordered_json(s.choice.need_index) : ordered_json(nullptr);
    slot["held_back"] = s.choice.offered ? ordered_json(nullptr) : ordered_json(s.held_back);
    slot["actions"] = s.done;
    slot["not_offered"] = s.missed;
    slots.push_back(std::move(slot));
  }
  out["slots"] = std::move(slots);
  ordered_json written = ordered_json::array();
  ordered_json removed = ordered_json::array();
  // Changes are split into written and removed lists, each kept in the order the changes were
  // made.
  for (const MarkChange& c : d.changes) (c.removed ? removed : written).push_back(ChangeJson(c));
  out["marks_written"] = std::move(written);
  out["marks_removed"] = std::move(removed);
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
  if (args.days < 1 || args.days > kMaxDays) return fail(std::to_string(args.days), "--days expects 1 to 3660");
  std::optional<HostJson> host = LoadHostFile(args.host);
  if (!host) return kExitBadInput;
  std::vector<ScriptStep> script;
  if (!args.script.empty()) {
    std::string error;
    const std::optional<Bytes> bytes = ReadFile(args.script, error);
    if (!bytes) return fail(args.script, "cannot read: " + error);
    try {
      // The script may name any day up to kMaxDays, whatever --days says; such days lengthen the
      // run below.
      script = ParseScript(std::string(bytes->begin(), bytes->end()), kMaxDays);
    } catch (const RunInputError& e) {
      return fail(args.script, e.what());
    }
  }
  const std::optional<ConfigInput> config = LoadRunnableConfig(args.input);
  if (!config) return kExitBadInput;

  // Marks are never copied here, so a named folder is used in place and is changed by the run.
  const SandboxSetup setup{.marks = args.marks, .copy_marks = false, .real_reads = args.real_reads};
  std::unique_ptr<RunMachine> sandbox;
  try {
    // Any failure to set up the machine, from RunInputError or from the filesystem, is reported
    // against the --marks folder.
    sandbox = std::make_unique<RunMachine>(zvxpp::os::Current(), setup, config->path(), start);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", args.marks.c_str(), e.what());
    return kExitBadInput;
  }
  RunMachine& machine = *sandbox;
  int code = kExitOk;
  try {
    ordered_json days = ordered_json::array();
    if (!args.json) std::cout << machine.Line() << "\n";
    // Script days beyond --days extend the run.
    int last_day = args.days;
    // For example, --days 5 with a step on day 9 runs 9 days.
    for (const ScriptStep& step : script) last_day = std::max(last_day, step.day);
    for (int day = 1; day <= last_day; ++day) {
      // Day 1 is the start date itself.
      const int64_t date = start + day - 1;
      machine.host_os().set_day(date);
      // Each day gets its own process id, 1001 for day 1.
      machine.host_os().set_pid(static_cast<uint32_t>(1000 + day));
      // The folder stays the same for the whole run, so marks carry over from one day to the next.
      const DayResult result = RunDay(config->path(), *host, machine.folder(), day, date, script);
      if (args.json) {
        days.push_back(DayJson(result));
      } else {
        PrintText(result);
      }
    }
    if (args.json) {
      ordered_json out;
      out["file"] = args.input;
      out["sandbox"] = machine.folder().string();
      out["days"] = std::move(days);
      std::cout << out.dump(2) << "\n";
    }
  } catch (const RunInputError& e) {
    // A failure mid-run keeps the text lines already printed but writes no JSON. The machine, and
    // any scratch folder with it, goes away when sandbox leaves scope.
    code = fail(args.input, e.what());
  }
  return code;
}

}  // namespace upt
