// upt marks: every INI value and registry value a configuration's rules and
// records read or write on this machine, who uses each, and its current
// value; with --reset, removes what the records wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace upt {

struct MarksArgs {
  std::string input;
  std::string host;  // host.json: the product word that "*" stands for (HD)
  bool reset = false;
  std::string node;  // --reset: only what this node's records wrote ("2/1/1")
  bool dry_run = false;
};

// One use of a location by a list entry.
struct MarkUse {
  std::string node;   // "4/1/1"
  int32_t need = -1;  // -1: the node as a whole (the HD display limit)
  std::string list;   // "check", "days", "pid", "show", "pid mark", "click", "delete", "close", "display limit"
  int32_t entry = 0;
  bool written = false;  // a record writes it (not: deletes or reads it)
};

// A location: an INI value or a registry value.
struct MarkPlace {
  bool registry = false;
  std::string file;     // INI: the expanded file path; registry: the root name
  std::string section;  // registry: the key path
  std::string key;      // registry: the value name
  std::vector<MarkUse> uses;
};

int Marks(const MarksArgs& args);

}  // namespace upt
