#include "engine/records/records.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "engine/node_grid.h"
#include "engine/records/mark_file.h"
#include "engine/rules/check_needs.h"
#include "engine/rules/split_text.h"
#include "engine/value_locations.h"
#include "platform/ini_file.h"
#include "platform/date_time.h"
#include "platform/os/os.h"
#include "platform/log.h"

namespace zvxpp {
namespace {

// How an operation names its entries in its log lines, and where they go.
struct EntryWords {
  std::u16string_view name;       // "Error[0] " + name + i + ": " + text, and Error[3]
  std::u16string_view path_name;  // "Error[FilePath] " + path_name + i + ": " + text
  bool plain_log;                 // the plain log rather than the engine's
};

constexpr EntryWords kShowWords{u"ShowFlag", u"ShowFlag", false};
constexpr EntryWords kClickWords{u"ClickFlag", u"ClickFlagW", false};
constexpr EntryWords kPmCloseWords{u"miniTipClose", u"miniTipClose", true};
constexpr EntryWords kHdCloseWords{u"WriteNewBannerCloseW", u"WriteNewBannerCloseW", true};
constexpr EntryWords kReadCloseWords{u"ReadNewBannerCloseR", u"ReadNewBannerCloseR", false};
constexpr EntryWords kPidWords{u"ShowPID", u"ShowPID", false};
constexpr EntryWords kDeleteWords{u"DeleteFlag", u"DeleteFlag", false};

constexpr std::u16string_view kMarkValue = u"1";
constexpr std::u16string_view kDeleteValue = u"Delete";

void Log(const RuleContext& ctx, bool plain, std::u16string_view line) {
  if (plain) {
    WriteDebugLog(line);
  } else {
    ctx.engine->WriteLog(line);
  }
}

std::u16string Decimal(int64_t value) { return AsciiToUtf16(std::to_string(value)); }

// `head` + `word` + position + ": " + entry text. Entry texts are data:
// they are appended, never read as a template.
std::u16string EntryLine(std::u16string_view head, std::u16string_view word, size_t position,
                         std::u16string_view text) {
  std::u16string line(head);
  line.append(word).append(Decimal(static_cast<int64_t>(position))).append(u": ").append(text);
  return line;
}

// One usable mark entry: the expanded file path and the section and key
// field, with the PM wildcard word already in place.
struct MarkEntry {
  size_t position = 0;  // from 1
  std::u16string text;
  std::u16string path;
  std::u16string section;
  std::u16string key_field;
};

// Runs `act` on each usable entry of `list` in order, logging the unusable
// ones; stops when `act` answers true. With `flag`, entries whose block
// flag differs are passed over silently. `word` replaces "*" in section and
// key field (empty: nothing is replaced).
template <class Act>
void ForEachEntry(const RuleContext& ctx, const IndexedBlockList& list, const EntryWords& words,
                  std::optional<uint32_t> flag, std::u16string_view word, Act&& act) {
  for (size_t i = 0; i < list.size(); ++i) {
    const Block* block = list[i].get();
    MarkEntry entry;
    entry.position = i + 1;
    entry.text = block != nullptr ? block->GetString() : std::u16string();
    std::vector<std::u16string> fields = SplitText(entry.text, u';');
    if (fields.size() < 3) {
      Log(ctx, words.plain_log, EntryLine(u"Error[0] ", words.name, entry.position, entry.text));
      continue;
    }
    if (fields[0].empty() || fields[1].empty() || fields[2].empty()) {
      Log(ctx, words.plain_log, EntryLine(u"Error[3] ", words.name, entry.position, entry.text));
      continue;
    }
    if (flag && (block == nullptr || block->flag != *flag)) continue;
    entry.path = ExpandPathMacros(fields[0]);
    if (entry.path.empty()) {
      Log(ctx, words.plain_log, EntryLine(u"Error[FilePath] ", words.path_name, entry.position, entry.text));
      continue;
    }
    entry.section = ReplaceWildcard(fields[1], u"*", word);
    entry.key_field = ReplaceWildcard(fields[2], u"*", word);
    if (act(entry)) return;
  }
}

// Writes `value` for every usable entry; true when at least one reached its
// file.
bool WriteEntries(const RuleContext& ctx, const IndexedBlockList& list, const EntryWords& words,
                  std::optional<uint32_t> flag, std::u16string_view word, std::u16string_view value) {
  bool written = false;
  ForEachEntry(ctx, list, words, flag, word, [&](const MarkEntry& entry) {
    if (WriteMarkValue(ctx, entry.path, entry.section, entry.key_field, value)) written = true;
    return false;
  });
  return written;
}

// True at the first entry whose mark exists; each test is logged as
// "[<tag>]i: text = True|False".
bool ReadEntries(const RuleContext& ctx, const IndexedBlockList& list, const EntryWords& words, std::u16string_view tag,
                 std::u16string_view word) {
  bool found = false;
  ForEachEntry(ctx, list, words, std::nullopt, word, [&](const MarkEntry& entry) {
    found = MarkExists(ctx, entry.path, entry.section, entry.key_field);
    std::u16string line(u"[");
    line.append(tag).append(u"]").append(Decimal(static_cast<int64_t>(entry.position))).append(u": ");
    line.append(entry.text).append(u" = ").append(found ? u"True" : u"False");
    ctx.engine->WriteLog(line);
    return found;
  });
  return found;
}

// The PM word of show and click marks: "icon" for the icon (type 1), "tip"
// otherwise. HD names get their product word inside the primitives.
std::u16string_view ShowClickWord(const RuleContext& ctx, int32_t type) {
  if (ctx.kind != EngineKind::kPm) return {};
  return type == 1 ? u"icon" : u"tip";
}

// The name of the key a key field stands for: the text before its first
// "=", or the whole field when it has none or begins with "=".
std::u16string_view KeyNameOf(std::u16string_view key_field) {
  size_t equals = key_field.find(u'=');
  return equals == std::u16string_view::npos || equals == 0 ? key_field : key_field.substr(0, equals);
}

std::u16string TwoDigits(int value) {
  std::u16string text = Decimal(value);
  return text.size() < 2 ? u"0" + text : text;
}

// mm/dd/yyyy hh:mm:ss, always with "/" and ":".
std::u16string FormatNormalDateTime(double value) {
  auto parts = DecodeDateTime(value);
  if (!parts) return {};
  std::u16string year = Decimal(parts->year);
  if (year.size() < 4) year = std::u16string(4 - year.size(), u'0') + year;
  return TwoDigits(parts->month) + u"/" + TwoDigits(parts->day) + u"/" + year + u" " + TwoDigits(parts->hour) + u":" +
         TwoDigits(parts->minute) + u":" + TwoDigits(parts->second);
}

// The value a value word in a key field stands for.
std::u16string ValueOfWord(const RuleContext& ctx, std::u16string_view word) {
  if (EqualsIgnoreCase(word, u"systimefloat")) {
    std::u16string separator = os::System().DecimalSeparator();
    return FormatFloatGeneral(GetSafeNow(*ctx.engine), separator.empty() ? u'.' : separator[0]);
  }
  if (EqualsIgnoreCase(word, u"systimenormal")) return FormatNormalDateTime(GetSafeNow(*ctx.engine));
  if (EqualsIgnoreCase(word, u"mainver")) return ctx.engine->version_rest;
  return std::u16string(word);
}

void LogFileError(const RuleContext& ctx, std::u16string_view what, std::u16string_view path, uint32_t error) {
  std::u16string line(u"Error[Save] ");
  line.append(what).append(u" ").append(path).append(u": error ").append(Decimal(error));
  ctx.engine->WriteLog(line);
}

// Saves the change; logs the error code of a failed save.
bool SaveEdit(const RuleContext& ctx, MarkFileEdit& edit, const std::u16string& path) {
  uint32_t error = edit.Save();
  if (error == 0) return true;
  LogFileError(ctx, u"save", path, error);
  return false;
}

// A change is only made under the lock between processes: without it
// another process could lose the change or have its own lost.
bool RefuseUnlocked(const RuleContext& ctx, const MarkFileLock& lock, const std::u16string& path) {
  if (lock.Held()) return false;
  ctx.engine->WriteLog(u"Error[Lock] " + path);
  return true;
}

// Deletes the key; true when it is gone from the file afterwards.
bool DeleteMark(const RuleContext& ctx, const std::u16string& path, std::u16string_view section,
                std::u16string_view key) {
  auto& os = os::Files();
  if (!os.FileExists(path)) return true;  // nothing to delete, nothing created
  MarkFileLock lock(path, ctx.mark_lock_deadline);
  if (RefuseUnlocked(ctx, lock, path)) return false;
  if (!os.FileExists(path)) return true;
  MarkFileEdit edit(path);
  if (!edit.Loaded()) {
    LogFileError(ctx, u"load", path, edit.Error());
    return false;
  }
  if (!edit.ini().ValueExists(section, key)) return true;
  edit.ini().DeleteKey(section, key);
  return SaveEdit(ctx, edit, path);
}

bool SetMark(const RuleContext& ctx, const std::u16string& path, std::u16string_view section,
             std::u16string_view key_field, std::u16string_view value) {
  std::u16string name;
  std::u16string text;
  std::vector<std::u16string> pieces = SplitText(key_field, u'=');
  if (pieces.size() >= 2) {
    name = std::move(pieces[0]);
    text = ValueOfWord(ctx, pieces[1]);
  } else {
    name = std::u16string(key_field);
    text = std::u16string(value);
  }
  MarkFileLock lock(path, ctx.mark_lock_deadline);
  if (RefuseUnlocked(ctx, lock, path)) return false;
  MarkFileEdit edit(path);
  if (!edit.Loaded()) {
    LogFileError(ctx, u"load", path, edit.Error());
    return false;
  }
  edit.ini().WriteString(section, name, text);
  if (!edit.ini().IniChanged()) {
    ctx.engine->WriteLog(u"Error[Save] refused " + path + u": [" + std::u16string(section) + u"] " + name);
    return false;
  }
  return SaveEdit(ctx, edit, path);
}

}  // namespace

bool WriteMarkValue(const RuleContext& ctx, std::u16string_view file_path, std::u16string_view section,
                    std::u16string_view key_field, std::u16string_view value) {
  try {
    std::u16string_view word = ctx.kind == EngineKind::kHd ? std::u16string_view(ctx.product_word) : u"";
    std::u16string path(file_path);
    std::u16string section_name = ReplaceWildcard(section, u"*", word);
    std::u16string key = ReplaceWildcard(key_field, u"*", word);
    if (EqualsIgnoreCase(value, kDeleteValue)) return DeleteMark(ctx, path, section_name, KeyNameOf(key));
    return SetMark(ctx, path, section_name, key, value);
  } catch (...) {
    ctx.engine->WriteLog(u"Error[Save] " + std::u16string(file_path));
    return false;
  }
}

bool MarkExists(const RuleContext& ctx, std::u16string_view file_path, std::u16string_view section,
                std::u16string_view key_field) {
  try {
    std::u16string_view word = ctx.kind == EngineKind::kHd ? std::u16string_view(ctx.product_word) : u"";
    std::u16string section_name = ReplaceWildcard(section, u"*", word);
    std::u16string key = ReplaceWildcard(key_field, u"*", word);
    IniFile ini;
    ini.LoadFromFile(file_path);
    return ini.ValueExists(section_name, KeyNameOf(key));
  } catch (...) {
    return false;
  }
}

bool ShowPID(const RuleContext& ctx, Condition* need, int32_t /*type*/) {
  if (need == nullptr) return false;
  std::u16string pid = Decimal(os::Process().CurrentProcessId());
  return WriteEntries(ctx, need->PIDWList(), kPidWords, std::nullopt, u"", pid);
}

bool WriteShowW(const RuleContext& ctx, Condition* need, int32_t type) {
  if (need == nullptr) return false;
  ShowPID(ctx, need, type);
  return WriteEntries(ctx, need->ShowWList(), kShowWords, std::nullopt, ShowClickWord(ctx, type), kMarkValue);
}

bool WriteClickedW(const RuleContext& ctx, Condition* need, int32_t type) {
  if (need == nullptr) return false;
  return WriteEntries(ctx, need->ClickWList(), kClickWords, std::nullopt, ShowClickWord(ctx, type), kMarkValue);
}

bool WriteCloseW(const RuleContext& ctx, Condition* need, int32_t /*type*/) {
  if (need == nullptr) return false;
  const EntryWords& words = ctx.kind == EngineKind::kPm ? kPmCloseWords : kHdCloseWords;
  return WriteEntries(ctx, need->CloseWList(), words, std::nullopt, u"", kMarkValue);
}

bool WriteDeleteW(const RuleContext& ctx, Condition* need) {
  if (need == nullptr) {
    ctx.engine->WriteLog(u"FDataNeed = nil");
    return false;
  }
  return DeleteFlag(ctx, need, 1);
}

bool DeleteFlag(const RuleContext& ctx, Condition* need, uint32_t flag) {
  if (need == nullptr) {
    ctx.engine->WriteLog(u"pNeed = nil");
    return false;
  }
  return WriteEntries(ctx, need->DeleteWList(), kDeleteWords, flag, u"", kDeleteValue);
}

bool ReadShowR(const RuleContext& ctx, Condition* need, int32_t type) {
  if (need == nullptr) return false;
  return ReadEntries(ctx, need->ShowWList(), kShowWords, u"ShowFlag", ShowClickWord(ctx, type));
}

bool ReadClickedR(const RuleContext& ctx, Condition* need, int32_t type) {
  if (need == nullptr) return false;
  return ReadEntries(ctx, need->ClickWList(), kClickWords, u"ClickFlag", ShowClickWord(ctx, type));
}

bool ReadNewBannerCloseR(const RuleContext& ctx, Condition* need, int32_t /*type*/) {
  if (need == nullptr) return false;
  return ReadEntries(ctx, need->CloseWList(), kReadCloseWords, u"ReadNewBannerCloseR", u"");
}

namespace {

void DeleteAllOfNode(const RuleContext& ctx, NeedList& needs, uint32_t pos, uint32_t round, uint32_t num) {
  if (HasDebugSwitch()) {
    ctx.engine->WriteLog(u"WriteDeleteAllW " + Decimal(pos) + u"-" + Decimal(round) + u"-" + Decimal(num));
  }
  for (auto& need : needs) DeleteFlag(ctx, need.get(), 0);
}

}  // namespace

bool WriteDeleteAllW(const RuleContext& ctx, Config& config, int32_t pos) {
  size_t count = config.DataNode().size();
  if (count == 0) {
    ctx.engine->WriteLog(u"WriteDeleteAllW not Node");
    return false;
  }
  // Rounds and numbers are single bytes of a node's key.
  const auto last = static_cast<uint32_t>(std::min<size_t>(count, 255));
  const auto position = static_cast<uint32_t>(pos);
  // Every key of the position, rounds outermost.
  const NodeGrid<PmNode> grid(config.DataNode(), position, last);
  for (PmNode* node : grid.All()) {
    DeleteAllOfNode(ctx, node->DataNeeds(), position, node->Round(), node->Num());
  }
  return true;
}

bool WriteDeleteAllW(const RuleContext& ctx, HdSection& section) {
  if (section.DataNode().size() == 0) {
    ctx.engine->WriteLog(u"WriteDeleteAllW not Node");
    return false;
  }
  for (size_t i = 0; i < section.DataNode().size(); ++i) {
    HdNode& node = section.DataNode()[i];
    DeleteAllOfNode(ctx, node.DataNeeds(), node.Pos(), node.Round(), node.Num());
  }
  return true;
}

}  // namespace zvxpp
