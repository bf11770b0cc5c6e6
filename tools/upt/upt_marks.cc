/*
 * Lists the INI and registry values that a configuration's needs and HD display limits name, who
 * reads, writes or deletes each, and each value's current content, and can remove the INI values
 * that records wrote. Marks loads the configuration the way a host does, only to learn the product
 * word. Collector then walks every PM and HD node's needs through the kLists table and merges
 * entries that name the same location into one MarkPlace. Finally, PrintPlaces reads each place's
 * value as it prints, or Reset deletes the written INI values under the mark file lock.
 */
#include "upt_marks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <tuple>

#include "base/utf.h"
#include "container/config.h"
#include "engine/records/mark_file.h"
#include "engine/rules/check_needs.h"
#include "engine/rules/split_text.h"
#include "engine/hd_engine.h"
#include "engine/pm_engine.h"
#include "engine/value_locations.h"
#include "platform/ini_file.h"
#include "upt_bytes.h"
#include "upt_codec.h"
#include "upt_commands.h"
#include "upt_input.h"
#include "upt_explain.h"
#include "upt_host.h"

namespace upt {

namespace os = zvxpp::os;
using zvxpp::IndexedBlockList;
using zvxpp::Condition;

namespace {

std::string Utf8(const std::u16string& text) { return zvxpp::Utf16ToUtf8(text); }

// The key a key field names: the text before its first "=", or the whole
// field when it has none or begins with one.
std::u16string KeyName(const std::u16string& field) {
  const size_t equals = field.find(u'=');
  // For example, "Count=5" gives "Count", while "=5" and "Count" come back unchanged, so a
  // nonempty field never yields an empty key.
  return equals == std::u16string::npos || equals == 0 ? field : field.substr(0, equals);
}

// One row of kLists holds the list's printed name, the accessor that fetches that list from a
// need, and whether its entries are writes; written ends up in MarkUse::written and decides what
// Reset may delete.
struct ListOfNeed {
  const char* name;
  const IndexedBlockList& (*list)(const Condition&);
  bool written;
  bool registry_possible;  // days entries: a registry root names a registry value
  bool pm_word;            // PM show and click marks: "*" stands for "tip"
};

// Every need is scanned through all eight lists in this order. Only show, pid mark, click and
// close are marked written, so delete entries print as "deleted by" and Reset never removes them.
// Only days entries may name registry values.
const ListOfNeed kLists[] = {
    {"check", [](const Condition& n) -> const IndexedBlockList& { return n.CheckList(); }, false, false, false},
    {"days", [](const Condition& n) -> const IndexedBlockList& { return n.DaysList(); }, false, true, false},
    {"pid", [](const Condition& n) -> const IndexedBlockList& { return n.PIDList(); }, false, false, false},
    {"show", [](const Condition& n) -> const IndexedBlockList& { return n.ShowWList(); }, true, false, true},
    {"pid mark", [](const Condition& n) -> const IndexedBlockList& { return n.PIDWList(); }, true, false, false},
    {"click", [](const Condition& n) -> const IndexedBlockList& { return n.ClickWList(); }, true, false, true},
    {"delete", [](const Condition& n) -> const IndexedBlockList& { return n.DeleteWList(); }, false, false, false},
    {"close", [](const Condition& n) -> const IndexedBlockList& { return n.CloseWList(); }, true, false, false},
};

using PlaceKey = std::tuple<bool, std::string, std::string, std::string>;

// Places are keyed by the tuple (registry, file, section, key), and std::map orders by it. Places
// therefore come out with INI locations before registry ones, grouped by file and then section,
// and PrintPlaces relies on that order to print each heading once.
class Collector {
 public:
  explicit Collector(std::u16string product_word) : product_word_(std::move(product_word)) {}

  // The entries of one list; `word` replaces "*" in section and key.
  void Add(const IndexedBlockList& list, const MarkUse& use_template, bool registry_possible,
           const std::u16string& word, size_t count = SIZE_MAX) {
    // count caps how many entries are read. The entry number stays the list index, so skipped null
    // or malformed entries still use up their number.
    for (size_t i = 0; i < list.size() && i < count; ++i) {
      const zvxpp::Block* block = list[i].get();
      if (block == nullptr) continue;
      const std::vector<std::u16string> fields = zvxpp::SplitText(block->GetString(), u';');
      // An entry is file;section;key, possibly with more fields. If any of the first three is
      // missing or empty, the entry names no location and is left out.
      if (fields.size() < 3 || fields[0].empty() || fields[1].empty() || fields[2].empty()) continue;
      MarkUse use = use_template;
      use.entry = static_cast<int32_t>(i);
      // Fields are taken verbatim only when the list allows registry values and the first field is
      // a known root name: then there are no path macros, no wildcard and no trimming at "=".
      const bool registry = registry_possible && zvxpp::RegRootFromName(fields[0]) != 0;
      std::u16string file = registry ? fields[0] : zvxpp::ExpandPathMacros(fields[0]);
      // A path that expands to nothing still gets a place, with a visible label, instead of
      // vanishing from the listing.
      if (file.empty()) file = u"(a location that cannot be used: " + fields[0] + u")";
      const std::u16string section = registry ? fields[1] : zvxpp::ReplaceWildcard(fields[1], u"*", word);
      const std::u16string key = registry ? fields[2] : KeyName(zvxpp::ReplaceWildcard(fields[2], u"*", word));
      // operator[] creates the place on first use. The fields are reassigned with the same values
      // each time, and each entry adds one use.
      MarkPlace& place = places_[{registry, Utf8(file), Utf8(section), Utf8(key)}];
      place.registry = registry;
      place.file = Utf8(file);
      place.section = Utf8(section);
      place.key = Utf8(key);
      place.uses.push_back(use);
    }
  }

  template <class Node>
  void AddNode(const Node& node, bool hd) {
    const std::string key = NodeKeyText(zvxpp::MakeFlag(node.Pos(), node.Round(), node.Num()));
    const auto& needs = node.DataNeeds();
    for (size_t n = 0; n < needs.size(); ++n) {
      if (needs[n] == nullptr) continue;
      for (const ListOfNeed& list : kLists) {
        // HD replaces "*" by the product word in every list. PM uses "tip" for show and click
        // lists and an empty word for the others.
        const std::u16string word = hd ? product_word_ : list.pm_word ? u"tip" : u"";
        Add(list.list(*needs[n]), MarkUse{key, static_cast<int32_t>(n), list.name, 0, list.written},
            list.registry_possible, word);
      }
    }
    if (hd) {  // number block 0: the display limit's counter
      // need -1 marks the node's own counter rather than a need's, and UseText then prints no need
      // number.
      Add(node.DataNums(), MarkUse{key, -1, "display limit", 0, false}, false, product_word_, 1);
    }
  }

  std::vector<MarkPlace> Places() const {
    std::vector<MarkPlace> out;
    for (const auto& [key, place] : places_) out.push_back(place);
    return out;
  }

 private:
  std::u16string product_word_;
  std::map<PlaceKey, MarkPlace> places_;
};

// The value now stored, or none when absent.
std::optional<std::string> CurrentValue(const MarkPlace& place) {
  // INI values come from a freshly loaded file. ValueExists tells an absent key apart from one
  // stored as an empty string.
  if (!place.registry) {
    zvxpp::IniFile ini;  // loading creates nothing
    ini.LoadFromFile(zvxpp::Utf8ToUtf16(place.file));
    const std::u16string section = zvxpp::Utf8ToUtf16(place.section);
    const std::u16string key = zvxpp::Utf8ToUtf16(place.key);
    if (!ini.ValueExists(section, key)) return std::nullopt;
    return Utf8(ini.ReadString(section, key, u""));
  }
  // For registry places, file holds the root name and section the key path; the subkey is opened
  // read-only.
  const os::RegKey root = zvxpp::RegRootFromName(zvxpp::Utf8ToUtf16(place.file));
  os::RegKey key = 0;
  if (os::Registry().OpenRegKey(root, zvxpp::Utf8ToUtf16(place.section), os::kKeyRead, &key) != os::kErrorSuccess) {
    return std::nullopt;
  }
  os::RegValue value;
  // At most 65536 bytes are read. The key is closed before the result is examined, so every path
  // after a successful open releases it.
  const uint32_t read = os::Registry().QueryRegValue(key, zvxpp::Utf8ToUtf16(place.key), 65536, &value);
  os::Registry().CloseRegKey(key);
  if (read != os::kErrorSuccess) return std::nullopt;
  // A four-byte DWORD is assembled little-endian: the bytes 2A 00 00 00 print as "42".
  if (value.type == os::kRegDword && value.data.size() == 4) {
    return std::to_string(value.data[0] | value.data[1] << 8 | value.data[2] << 16 | uint32_t{value.data[3]} << 24);
  }
  // String types are decoded as UTF-16LE only when the byte count is even, and trailing NULs are
  // dropped. Anything else, including odd-length strings, prints as hex.
  if ((value.type == os::kRegSz || value.type == os::kRegExpandSz) && value.data.size() % 2 == 0) {
    std::u16string text = zvxpp::Utf16LeToString(value.data);
    while (!text.empty() && text.back() == 0) text.pop_back();
    return Utf8(text);
  }
  return "hex:" + ToHex(value.data);
}

// Gives text such as "4/1/1 need #0 show entry 2". With need -1 it gives "4/1/1 display limit
// entry 0".
std::string UseText(const MarkUse& use) {
  std::string text = use.node;
  if (use.need >= 0) text += " need #" + std::to_string(use.need);
  return text + " " + use.list + " entry " + std::to_string(use.entry);
}

// A write outranks the list name. Among unwritten lists, only delete counts as a deletion and all
// others are reads.
const char* Verb(const MarkUse& use) {
  if (use.written) return "written by";
  return use.list == std::string("delete") ? "deleted by" : "read by";
}

// file remembers the last heading printed, so consecutive places in the same file or registry key
// share one heading; this depends on the order from Places.
void PrintPlaces(const std::vector<MarkPlace>& places) {
  std::string file;
  for (const MarkPlace& place : places) {
    const std::string heading = place.registry ? "registry " + place.file + "\\" + place.section : place.file;
    if (heading != file) {
      std::cout << heading << "\n";
      file = heading;
    }
    const std::optional<std::string> value = CurrentValue(place);
    std::cout << "  " << (place.registry ? "" : "[" + place.section + "] ") << place.key << " = "
              << (value ? *value : std::string("(absent)")) << "\n";
    // Uses are grouped by verb, one line per verb, printed in the map's alphabetical order:
    // deleted by, read by, written by.
    std::map<std::string, std::string> by_verb;
    for (const MarkUse& use : place.uses) {
      std::string& list = by_verb[Verb(use)];
      list += (list.empty() ? "" : ", ") + UseText(use);
    }
    for (const auto& [verb, list] : by_verb) std::cout << "    " << verb << " " << list << "\n";
  }
}

// Removes what the records wrote (of `node`, when given); with `dry_run`
// only says so. Through the library's mark file edit: under its lock, saved
// by replacing the file in one step. The whole reset waits for locks as
// long as one export call of the library may (a lock another program holds
// costs it that once, not once per value).
int Reset(const std::vector<MarkPlace>& places, const std::string& node, bool dry_run) {
  // removed counts candidates, including ones only reported in a dry run, and decides whether
  // "nothing to remove" is printed.
  int failures = 0;
  size_t removed = 0;
  zvxpp::LockDeadline deadline;
  for (const MarkPlace& place : places) {
    if (place.registry) continue;
    // A place qualifies when some written use belongs to the given node, or to any node when node
    // is empty. Places that are only read or deleted stay.
    const bool ours = std::any_of(place.uses.begin(), place.uses.end(),
                                  [&](const MarkUse& u) { return u.written && (node.empty() || u.node == node); });
    if (!ours) continue;
    const std::optional<std::string> value = CurrentValue(place);
    // Values already absent are skipped without being counted.
    if (!value) continue;
    const std::string line = place.file + " [" + place.section + "] " + place.key + " (was " + *value + ")";
    ++removed;
    if (dry_run) {
      std::cout << "would remove " << line << "\n";
      continue;
    }
    const std::u16string path = zvxpp::Utf8ToUtf16(place.file);
    // The lock is taken per file within what remains of the shared deadline, and released at the
    // end of the iteration.
    zvxpp::MarkFileLock lock(path, deadline);
    if (!lock.Held()) {
      std::fprintf(stderr, "%s: cannot remove [%s] %s: another program holds the file's lock\n", place.file.c_str(),
                   place.section.c_str(), place.key.c_str());
      ++failures;
      continue;
    }
    zvxpp::MarkFileEdit edit(path);
    // When the file could not be loaded, its load error stands as the result; otherwise the save
    // result replaces it.
    uint32_t error = edit.Error();
    if (edit.Loaded()) {
      edit.ini().DeleteKey(zvxpp::Utf8ToUtf16(place.section), zvxpp::Utf8ToUtf16(place.key));
      error = edit.Save();
    }
    if (error != 0) {
      std::fprintf(stderr, "%s: cannot remove [%s] %s: system error %u\n", place.file.c_str(), place.section.c_str(),
                   place.key.c_str(), error);
      ++failures;
      continue;
    }
    std::cout << "removed " << line << "\n";
  }
  if (removed == 0) std::cout << "nothing to remove\n";
  // One failed value makes the whole reset fail, even though the others were removed.
  return failures == 0 ? kExitOk : kExitBadInput;
}

}  // namespace

// Options are checked before the configuration is loaded: an unreadable host file or --node
// without --reset ends with kExitBadInput.
int Marks(const MarksArgs& args) {
  HostJson host;
  if (!args.host.empty()) {
    std::optional<HostJson> read = LoadHostFile(args.host);
    if (!read) return kExitBadInput;
    host = *read;
  }
  if (!args.node.empty() && !args.reset) {
    std::fprintf(stderr, "%s: --node goes with --reset\n", args.node.c_str());
    return kExitBadInput;
  }
  const std::optional<ConfigInput> config = LoadRunnableConfig(args.input);
  if (!config) return kExitBadInput;
  std::u16string product_word;
  std::vector<MarkPlace> places;
  try {
    // Loaded as a host loads it, for the product word; loading writes nothing.
    HostRun run(config->path(), host);
    product_word = zvxpp::GetProductCode(run.hd().current_product);
    Collector collector(product_word);
    const zvxpp::Config& parsed = *run.pm().config_;
    // PM nodes come from the top-level data nodes and HD nodes from the HD section. Only HD nodes
    // get the product word and the display limit counter.
    for (const auto& node : parsed.DataNode()) collector.AddNode(*node, false);
    for (const auto& node : parsed.HdPromData().DataNode()) collector.AddNode(*node, true);
    places = collector.Places();
  } catch (const RunInputError& e) {
    std::fprintf(stderr, "%s: %s\n", args.input.c_str(), e.what());
    return kExitBadInput;
  }
  if (!args.reset) {
    if (places.empty()) std::cout << "the configuration reads and writes no marks\n";
    PrintPlaces(places);
    return kExitOk;
  }
  return Reset(places, args.node, args.dry_run);
}

}  // namespace upt
