// upt simulate: N host days on a fresh mark folder. Every day is a new host
// run (a fresh load with a new process id, the clock at noon of that day);
// each slot that is offered is shown, and a script adds what the user does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "upt_host.h"

namespace upt {

struct SimulateArgs {
  std::string input;
  std::string host;
  int days = 7;
  std::string script;       // empty: show whatever is offered
  std::string start;        // YYYY-MM-DD of day 1; empty: today
  std::string marks;        // the sandbox, continued from and kept; empty: a fresh one, removed afterwards
  bool real_reads = false;  // read this machine's marks where the sandbox has none
  bool json = false;
};

enum class UserAction : uint8_t { kShow, kSkip, kClick, kDelete, kClose };

// One script line: on `day` (from 1), the user does `action` with `slot`.
struct ScriptStep {
  int day = 1;
  const SlotName* slot = nullptr;
  UserAction action = UserAction::kShow;
};

// Reads a script: one step a line, "<day> <slot> <action>", slots pm, icon,
// banner, newbanner; actions show, skip (not shown that day), click,
// delete, close (pm: its tip; newbanner). "#" starts a comment. Throws
// RunInputError "line N: ..." on a bad line or a day outside 1..days.
std::vector<ScriptStep> ParseScript(const std::string& text, int days);

int Simulate(const SimulateArgs& args);

}  // namespace upt
