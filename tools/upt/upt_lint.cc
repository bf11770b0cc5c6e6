/*
 * Checks a loaded configuration document and collects findings, each an error or a warning with a
 * code, a location text and a message. Run first reports file damage and size limits, then
 * verifies image digests. It then walks the PM and HD node sections, checking each node's
 * reachability, key clashes, needs, URLs, statistics texts and window layout. Entries that read or
 * write INI values are recorded along the way, so CrossReference runs last to match readers
 * against writers. Findings are moved out at the end of Run, so a Linter serves a single Run.
 */
#include "upt_lint.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "base/utf.h"
#include "container/image_store.h"
#include "engine/rules/split_text.h"
#include "engine/value_locations.h"

namespace upt {

using namespace zvxpp;

namespace {

// The only PM position Reach accepts; HD nodes must use one of kHdPositions instead.
constexpr uint32_t kPmPosition = 4;
constexpr uint32_t kHdPositions[] = {2, 3, 8};
// Length limits compared with len(); the messages quote the same numbers.
constexpr uint32_t kMaxUrlBytes = 65535;
constexpr uint32_t kMaxStatBytes = 255;
// An image index meaning no image; CheckImageIndex never reports it.
constexpr uint16_t kNoImage = 0xFFFF;

class Linter {
 public:
  Linter(Document& doc, int64_t today) : doc_(doc), today_(today) {}

  std::vector<Finding> Run(const std::vector<LimitIssue>& limits) {
    if (doc_.damage) Error("damaged-file", doc_.damage->where, doc_.damage->problem + ".");
    // Every limit issue not filtered out below becomes one limit-exceeded error, in the order the
    // caller listed them.
    for (const LimitIssue& issue : limits) {
      // URL and statistics texts have findings of their own below.
      const bool text_length =
          issue.problem.starts_with("the entry's length") &&
          (issue.path.find(".urls[") != std::string::npos || issue.path.find(".stats[") != std::string::npos);
      if (!text_length) Error("limit-exceeded", issue.path, issue.problem + "; the file cannot store it.");
    }
    // The config is dereferenced unconditionally, so the document passed in must carry one.
    const Config& config = *doc_.config;
    // Set before any window check, because CheckImageIndex compares indexes against this count.
    image_count_ = static_cast<uint32_t>(config.DataImgs().GetCount());
    Digests(config.DataImgs());
    if (config.DataNode().empty())
      Warn("empty-section", "PM section", "The PM section holds no node, so no promotion is ever shown.");
    if (config.HdPromData().DataNode().empty()) {
      Warn("empty-section", "HD section", "The HD section holds no node, so no icon or banner is ever shown.");
    }
    // The node count bounds each PM node's round and number in Reach.
    const size_t pm_count = config.DataNode().size();
    // Maps each node key to the where-text of its first holder, so later holders get the duplicate
    // warning.
    std::map<uint32_t, std::string> pm_keys;
    for (const auto& pm_node : config.DataNode()) {
      const PmNode& node = *pm_node;
      const std::string where = NodeWhere("PM", node);
      Reach(where, node, pm_count, node.position_ == kPmPosition, "4");
      Duplicate(pm_keys, node.Flag(), where, "PM node");
      Common(where, node, false);
      CheckPmWindow(where, node.window_);
    }
    const auto& hd_nodes = config.HdPromData().DataNode();
    std::map<uint32_t, std::string> hd_keys;
    for (const auto& hd_node : hd_nodes) {
      const HdNode& node = *hd_node;
      const std::string where = NodeWhere("HD", node);
      const bool known =
          std::find(std::begin(kHdPositions), std::end(kHdPositions), node.position_) != std::end(kHdPositions);
      Reach(where, node, hd_nodes.size(), known, "2, 3 or 8");
      Duplicate(hd_keys, node.Flag(), where, "HD node");
      Common(where, node, true);
      CheckHdWindow(where, node.window_);
      // The display counter is the numbers_ entry at HdNode::kTotalLimitNums. An empty list skips
      // the check.
      if (!node.numbers_.empty()) Counter(where + " numbers[0]", *node.numbers_[HdNode::kTotalLimitNums]);
    }
    // Runs only after both sections are walked, since it needs every recorded INI value from both.
    CrossReference();
    return std::move(findings_);
  }

 private:
  // What an entry does with the INI value it names.
  enum class Role {
    kRead,      // a check, days or process id entry, a display counter
    kReadBack,  // a show, click or close mark: written, and read back by the host's calls
    kPid,       // a process id mark: written for process id entries only
    kDelete,    // a delete mark: removes the value
  };

  // One INI value a rule reads or a record writes, as the entry names it.
  struct IniValue {
    // The entry's location text, repeated in cross-reference warnings.
    std::string where;
    std::string file, section, key;  // as written, case and "/" folded
    Role role;
  };

  // Findings keep insertion order. Error and Warn differ only in the error flag.
  void Add(bool error, std::string code, std::string where, std::string message) {
    findings_.push_back({error, std::move(code), std::move(where), std::move(message)});
  }
  void Error(std::string code, std::string where, std::string message) {
    Add(true, std::move(code), std::move(where), std::move(message));
  }
  void Warn(std::string code, std::string where, std::string message) {
    Add(false, std::move(code), std::move(where), std::move(message));
  }

  template <class Node>
  static std::string NodeWhere(const char* kind, const Node& node) {
    // For position 4, round 1 and number 2 this gives "PM node 4/1/2".
    return std::string(kind) + " node " + std::to_string(node.position_) + "/" + std::to_string(node.round_) + "/" +
           std::to_string(node.number_);
  }

  template <class Node>
  void Reach(const std::string& where, const Node& node, size_t count, bool position_ok, const char* positions) {
    if (!position_ok) {
      Error(
          "unreachable-node", where,
          "Position " + std::to_string(node.position_) + " is never walked; the engine walks position " + positions + ".");
    }
    // Round and number must each lie in 1 to count. With 3 nodes, a round of 0 or 4 is reported,
    // and each bad field gives its own error.
    for (auto [value, name] : {std::pair{node.round_, "round"}, std::pair{node.number_, "number"}}) {
      if (value == 0 || value > count) {
        Error("unreachable-node", where,
              std::string("The ") + name + " " + std::to_string(value) + " is outside 1 to " + std::to_string(count) +
                  " (the section's node count), so the walk never reaches the node.");
      }
    }
  }

  void Duplicate(std::map<uint32_t, std::string>& seen, uint32_t key, const std::string& where, const char* what) {
    // emplace keeps the first where-text, so only the second and later nodes with a key are
    // warned.
    auto [it, inserted] = seen.emplace(key, where);
    if (!inserted) {
      Warn("duplicate-key", where,
           std::string("Another ") + what + " with the same key comes first, so this one is never found.");
    }
  }

  // Later entries under a key an earlier entry holds are never looked up.
  template <class T, class KeyOf>
  void Duplicates(const KeyedList<T, KeyOf>& list, const std::string& where, int parts) {
    // Only the presence of a key matters here. KeyOf extracts it from each item, and parts sets
    // how many parts KeyText shows.
    std::map<uint32_t, bool> seen;
    for (const auto& item : list) {
      const uint32_t key = KeyOf()(*item);
      if (!seen.emplace(key, true).second) {
        Warn("duplicate-key", where,
             "A second entry under key " + KeyText(key, parts) + " is never found; the first one wins.");
      }
    }
  }

  template <class Node>
  void Common(const std::string& where, const Node& node, bool hd) {
    if (node.conditions_.empty()) {
      Error("node-without-needs", where, "The node has no needs, so the engine never offers it.");
    }
    for (size_t i = 0; i < node.conditions_.size(); ++i)
      Need(where + " need #" + std::to_string(i), *node.conditions_[i], hd);
    Duplicates(node.url_.UrlList(), where + " url", 3);
    Duplicates(node.stat_.StatList(), where + " stats", 3);
    for (const auto& url : node.url_.UrlList()) {
      // A URL of 65536 bytes is an error; one of 65535 passes.
      if (url->len() > kMaxUrlBytes) {
        Error("url-too-long", where + " url " + KeyText(url->flag, 3),
              "The URL has " + std::to_string(url->len()) + " bytes; at most 65535 fit.");
      }
    }
    for (const auto& stat : node.stat_.StatList()) {
      if (stat->len() > kMaxStatBytes) {
        Error("stat-too-long", where + " stats " + KeyText(stat->flag, 3),
              "The statistics text has " + std::to_string(stat->len()) + " bytes; at most 255 fit.");
      }
    }
  }

  // ---- needs --------------------------------------------------------------------

  void Dates(const std::string& where, const char* which, uint8_t enable, uint32_t first, uint32_t last) {
    // Only the value 1 turns a window on, matching what Flag reports for other byte values.
    if (enable != 1) return;
    // A day that DayToIso cannot convert is printed as its raw number.
    auto iso = [](uint32_t day) { return DayToIso(day).value_or(std::to_string(day)); };
    // A zero bound counts as open, so the reversed-window error needs both bounds set: first 200
    // with last 100 is an error, while first 0 with last 100 is not.
    if (first != 0 && last != 0 && first > last) {
      Error("date-window-empty", where,
            std::string("The ") + which + " date window starts on " + iso(first) + ", after its last day " + iso(last) +
                ", so it admits no day.");
    } else if (last != 0 && last < today_) {
      Warn("date-window-past", where,
           std::string("The ") + which + " date window ended on " + iso(last) + ", before " +
               iso(static_cast<uint32_t>(today_)) + ".");
    }
  }

  // The whole text must parse: "12" gives 12, while "12a", "" and " 12" give none. A leading minus
  // parses, so negatives reach the caller, which rejects them.
  static std::optional<int64_t> Integer(const std::u16string& field) {
    std::string text = Utf16ToUtf8(field);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
  }

  // Splits an entry; reports too few or empty fields. None when unusable.
  std::optional<std::vector<std::u16string>> Fields(const std::string& where, const Block& entry, size_t needed,
                                                    const char* layout) {
    // Fields split on ";". Only the first `needed` fields must be non-empty; later ones may be
    // empty.
    std::vector<std::u16string> fields = SplitText(entry.GetString(), u';');
    // For example, "a;b" with 3 needed gives 2 fields, so the entry gets an error and is skipped.
    if (fields.size() < needed) {
      Error("entry-too-few-fields", where,
            "The entry has " + std::to_string(fields.size()) + " fields where " + layout + " needs " +
                std::to_string(needed) + ", so it is skipped.");
      return std::nullopt;
    }
    for (size_t i = 0; i < needed; ++i) {
      if (fields[i].empty()) {
        Error("entry-empty-field", where, "Field " + std::to_string(i) + " of the entry is empty, so it is skipped.");
        return std::nullopt;
      }
    }
    return fields;
  }

  void Need(const std::string& where, const Condition& need, bool hd) {
    Dates(where, "English", need.window1_enabled_, need.window1_first_day_, need.window1_last_day_);
    Dates(where, "other-language", need.window2_enabled_, need.window2_first_day_, need.window2_last_day_);
    Flag(where + " dates_en", "enable", need.window1_enabled_);
    Flag(where + " dates_other", "enable", need.window2_enabled_);
    constexpr uint32_t kEnglishOnly = 1;
    // A languages value of 1 means English only. With that mask, a missing second window admits no
    // one extra, so there is no warning.
    if (need.window1_enabled_ == 1 && need.window2_enabled_ != 1 && need.languages_ != kEnglishOnly) {
      Warn("date-window-english-only", where,
           "Only the English date window is set; hosts in any other language are admitted on every day.");
    }
    // A mask of 0 is not reported. A nonzero mask with no bit in 0 to 10, such as 2048 (bit 11),
    // is an error.
    if (need.languages_ != 0 && (need.languages_ & kKnownLanguages) == 0) {
      Error("language-mask-unknown", where,
            "The language mask " + std::to_string(need.languages_) +
                " holds no known language (bits 0 to 10), so no host is admitted.");
    }
    // A first licence slot of 0xFF is read as an empty list.
    if (need.licences_[0] == 0xFF) {
      Warn("licence-list-empty", where, "The licence list is empty, which admits only 1, 5 and 6 (not every licence).");
    }
    uint32_t trial_days = 0, trial_type = 0;
    // GetTrial fills both values through its reference parameters.
    need.GetTrial(trial_days, trial_type);
    constexpr uint32_t kTrialUnset = 255;
    // Types 0, 1, 2 and 255 pass; 3 warns.
    if (trial_type > 2 && trial_type != kTrialUnset) {
      Warn("trial-type-unknown", where,
           "Trial type " + std::to_string(trial_type) +
               " is neither 1 (at least the day count) nor 2 (below it), so the trial day is never compared.");
    }
    // Runs check on each entry of list with a where-text such as "... check[2]".
    auto each = [&](const IndexedBlockList& list, const char* name, auto check) {
      for (size_t i = 0; i < list.size(); ++i) check(where + " " + name + "[" + std::to_string(i) + "]", *list[i]);
    };
    each(need.check_list_, "check", [&](const std::string& at, const Block& e) {
      if (!Fields(at, e, 3, "a check entry (location;section;key)")) return;
      Stored(at, e, Role::kRead);
      // Only the low byte of the code is tested, so 0x101 passes as 1 here. The message still
      // shows the full value.
      if ((e.flag & 0xFF) > 1) {
        Error("entry-unknown-code", at,
              "Code " + std::to_string(e.flag) +
                  " is neither 1 (must hold) nor 0 (must not hold), so the check always fails.");
      }
    });
    each(need.days_list_, "days", [&](const std::string& at, const Block& e) {
      auto fields = Fields(at, e, 4, "a days entry (location;section;key;days)");
      if (!fields) return;
      Stored(at, e, Role::kRead);
      // A PM days entry whose fifth field is exactly "autotip" is recorded, but its day count and
      // code go unchecked.
      if (!hd && fields->size() == 5 && (*fields)[4] == u"autotip") return;
      auto days = Integer((*fields)[3]);
      if (!days || *days < 0) {
        Error("entry-bad-number", at,
              "The day count \"" + Utf16ToUtf8((*fields)[3]) +
                  "\" is not a whole number of 0 or more, so the entry is skipped or reads 0.");
      }
      // Entries of five or more fields also serve the PM tip, which reads the
      // code as mode and comparison like the HD engine does.
      const bool nibbles = (e.flag & 0x0F) <= 1 && (e.flag >> 4 & 0x0F) <= 2 && e.flag <= 0xFF;
      // nibbles requires a low digit of 0 or 1, a high digit of 0 to 2, and a whole code of at
      // most 0xFF, so 0x21 passes and 0x13 fails. HD codes must meet it. PM codes pass at 2 or
      // below, or with five or more fields when they meet it.
      const bool known = hd ? nibbles : e.flag <= 2 || (fields->size() >= 5 && nibbles);
      if (!known) {
        Error("entry-unknown-code", at,
              "Code " + std::to_string(e.flag) +
                  (hd ? " is no known mode (low digit 0 day, 1 minute) and comparison (high digit 0 less, 1 equal, 2 "
                        "greater)"
                      : " is no known comparison (0 less, 1 equal, 2 greater)") +
                  ", so the entry is skipped.");
      }
    });
    each(need.process_id_list_, "pid", [&](const std::string& at, const Block& e) {
      if (!Fields(at, e, 3, "a process id entry (location;section;key)")) return;
      Stored(at, e, Role::kRead);
      if ((e.flag & 0xFF) > 1) {
        Error("entry-unknown-code", at,
              "Code " + std::to_string(e.flag) +
                  " is neither 1 (same process) nor 0 (another process), so the check always fails.");
      }
    });
    for (auto [list, name] :
         {std::pair{&need.show_marks_, "show_marks"}, std::pair{&need.process_id_marks_, "pid_marks"},
          std::pair{&need.click_marks_, "click_marks"}, std::pair{&need.delete_marks_, "delete_marks"},
          std::pair{&need.tip_close_marks_, "close_marks"}}) {
      // Delete marks get kDelete and process id marks get kPid. Show, click and close marks get
      // kReadBack.
      const Role role = list == &need.delete_marks_ ? Role::kDelete
                        : list == &need.process_id_marks_  ? Role::kPid
                                                    : Role::kReadBack;
      each(*list, name, [&](const std::string& at, const Block& e) { Mark(at, e, role); });
    }
  }

  // The location field is checked before the field count, so a mark with no file or with a
  // registry root gets its own error rather than too-few-fields.
  void Mark(const std::string& where, const Block& entry, Role role) {
    const bool deletes = role == Role::kDelete;
    std::vector<std::u16string> fields = SplitText(entry.GetString(), u';');
    if (fields.empty() || fields[0].empty()) {
      Error("mark-no-ini-file", where, "The mark entry names no INI file, so no mark is written or read.");
      return;
    }
    if (RegRootFromName(fields[0]) != 0) {
      Error("mark-no-ini-file", where,
            "The mark entry names the registry root \"" + Utf16ToUtf8(fields[0]) + "\"; marks live only in INI files.");
      return;
    }
    if (!Fields(where, entry, 3, "a mark entry (file;section;key)")) return;
    Stored(where, entry, role);
    // Only delete marks have their code checked; 0 and 1 pass.
    if (deletes && entry.flag > 1) {
      Warn("entry-unknown-code", where,
           "Code " + std::to_string(entry.flag) +
               " is neither 1 (delete) nor 0 (delete all), so the entry is never acted on.");
    }
  }

  void Counter(const std::string& where, const Block& entry) {
    // A zero flag means no limit. No fields are checked or recorded, and the warning appears only
    // when the entry also carries text.
    if (entry.flag == 0) {
      if (entry.len() > 0) {
        Warn("display-limit-zero", where,
             "The display limit is 0, which the engine reads as no limit: the node is shown without bound.");
      }
      return;
    }
    if (!Fields(where, entry, 3, "a display counter (file;section;key)")) return;
    Stored(where, entry, Role::kRead);
  }

  // ---- stored values --------------------------------------------------------------

  static std::string Folded(const std::u16string& text) {
    // Folding lets CrossReference match names whatever their slash direction or ASCII case:
    // "Dir/App.INI" becomes "dir\app.ini". Letters beyond ASCII keep their case.
    std::u16string folded = text;
    for (char16_t& c : folded) {
      if (c == u'/') c = u'\\';
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return Utf16ToUtf8(folded);
  }

  // The key a key field names: the text before its first "=" (a record's
  // value or a check's expected value follows it).
  static std::u16string KeyName(const std::u16string& field) {
    const size_t equals = field.find(u'=');
    // "Count=3" gives "Count". A field starting with "=", such as "=3", is kept whole.
    return equals == std::u16string::npos || equals == 0 ? field : field.substr(0, equals);
  }

  // Checks the names of an entry that reads or writes an INI value (not a
  // registry one) and notes the value for CrossReference.
  void Stored(const std::string& where, const Block& entry, Role role) {
    const std::vector<std::u16string> fields = SplitText(entry.GetString(), u';');
    // Callers run Fields first, so a short entry returns here without a second finding.
    if (fields.size() < 3) return;
    // Macros are checked before the registry test, so registry locations get macro warnings too.
    Macros(where, fields[0]);
    if (RegRootFromName(fields[0]) != 0) return;
    const std::u16string key = KeyName(fields[2]);
    // Any code unit up to the space, control characters included, counts as blank.
    auto blank = [](char16_t c) { return c <= u' '; };
    for (auto [name, text] : {std::pair{"section", &fields[1]}, std::pair{"key", &key}}) {
      if (!text->empty() && (blank(text->front()) || blank(text->back()))) {
        Error("key-unreadable", where,
              std::string("The ") + name + " \"" + Utf16ToUtf8(*text) +
                  "\" begins or ends with a blank, which the INI file loses on reading, so it is never found.");
      }
    }
    if (!key.empty() && (key.front() == u';' || key.front() == u'[')) {
      Error("key-unreadable", where,
            "The key \"" + Utf16ToUtf8(key) + "\" begins with \"" + Utf16ToUtf8(key.substr(0, 1)) +
                "\", which the INI file reads as a " + (key.front() == u';' ? "comment" : "section") +
                ", so it is never found.");
    }
    // The value is recorded even when the checks above fail, so it still joins the
    // cross-reference.
    values_.push_back({where, Folded(fields[0]), Folded(fields[1]), Folded(key), role});
  }

  // Names of the %NAME% macros a location may use: the folder macros and
  // the variables every Windows session has.
  static bool KnownMacro(const std::string& upper) {
    static constexpr std::string_view kKnown[] = {"LOCALAPPDATA",
                                                  "COMMONAPPDATA",
                                                  "LOCALLOWAPPDATA",
                                                  "PROGRAMDATA",
                                                  "DOCUMENTS",
                                                  "MUSIC",
                                                  "APPDATA",
                                                  "ALLUSERSPROFILE",
                                                  "USERPROFILE",
                                                  "PUBLIC",
                                                  "TEMP",
                                                  "TMP",
                                                  "SYSTEMDRIVE",
                                                  "SYSTEMROOT",
                                                  "WINDIR",
                                                  "HOMEDRIVE",
                                                  "HOMEPATH",
                                                  "PROGRAMFILES",
                                                  "PROGRAMFILES(X86)",
                                                  "PROGRAMW6432",
                                                  "COMMONPROGRAMFILES",
                                                  "COMMONPROGRAMFILES(X86)",
                                                  "COMMONPROGRAMW6432",
                                                  "USERNAME",
                                                  "USERDOMAIN",
                                                  "COMPUTERNAME",
                                                  "ONEDRIVE"};
    // An exact match against uppercase names; Macros uppercases before calling.
    return std::find(std::begin(kKnown), std::end(kKnown), upper) != std::end(kKnown);
  }

  void Macros(const std::string& where, const std::u16string& location) {
    const std::string text = Utf16ToUtf8(location);
    // Percent signs pair from left to right. In "%A%x%B%" the names are A and B, because each
    // search restarts after the closing sign. "%%" yields an empty name, which is skipped.
    for (size_t open = text.find('%'); open != std::string::npos;) {
      const size_t close = text.find('%', open + 1);
      if (close == std::string::npos) break;
      std::string name = text.substr(open + 1, close - open - 1);
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Each unknown name warns once per Linter, keyed by its uppercase form, so "%foo%" and
      // "%FOO%" share one warning.
      if (!name.empty() && !KnownMacro(upper) && macros_.insert(upper).second) {
        Warn("unknown-macro", where,
             "%" + name +
                 "% is no folder macro and no variable every Windows session has; where it is unset "
                 "the location keeps the text as written (reported at its first use only).");
      }
      open = text.find('%', close + 1);
    }
  }

  // A value read that no record writes (it stays as the host or installer
  // left it), a process id mark no process id entry reads, and a delete
  // mark for a value nothing reads.
  void CrossReference() {
    // A linear scan for another recorded value with the same folded file, section and key and one
    // of the given roles.
    auto any = [&](const IniValue& value, std::initializer_list<Role> roles) {
      return std::any_of(values_.begin(), values_.end(), [&](const IniValue& other) {
        return std::find(roles.begin(), roles.end(), other.role) != roles.end() && other.file == value.file &&
               other.section == value.section && other.key == value.key;
      });
    };
    for (const IniValue& value : values_) {
      const std::string name = "[" + value.section + "] " + value.key + " in " + value.file;
      // Each value gets at most one warning, chosen by its role. A read is satisfied by a
      // kReadBack or kPid writer. A kPid mark needs a kRead, and a delete needs a kRead or
      // kReadBack. kReadBack values are never reported themselves.
      if (value.role == Role::kRead && !any(value, {Role::kReadBack, Role::kPid})) {
        Warn("check-key-never-written", value.where,
             "No record of the configuration writes " + name +
                 ", so the entry sees only what the host or its installer stores there.");
      } else if (value.role == Role::kPid && !any(value, {Role::kRead})) {
        Warn("record-key-never-read", value.where,
             "No process id entry of the configuration reads " + name + ", so the mark changes no decision.");
      } else if (value.role == Role::kDelete && !any(value, {Role::kRead, Role::kReadBack})) {
        Warn("record-key-never-read", value.where,
             "No entry of the configuration reads or writes " + name + ", so deleting it changes no decision.");
      }
    }
  }

  // ---- images -------------------------------------------------------------------

  void Digests(const ImageStore& store) {
    const auto& images = store.ImageList();
    for (size_t i = 0; i < images.size(); ++i) {
      const Image& image = *images[i];
      const std::span<const uint8_t> all = image.data;
      // Image data holds ldata content bytes followed by lmd5 bytes of stored digest text. With
      // ldata 100 and lmd5 32, at least 132 bytes are needed, or the image is skipped. The sum is
      // widened to 64 bits.
      if (all.size() < uint64_t{image.ldata} + image.lmd5) continue;
      const std::string stored(reinterpret_cast<const char*>(all.data() + image.ldata), image.lmd5);
      const std::string actual = DigestText(all.subspan(0, image.ldata));
      if (stored != actual) {
        Error("image-digest-mismatch", "image #" + std::to_string(i),
              "The stored digest \"" + stored + "\" is not the digest of the image's bytes (" + actual +
                  "); the image was changed after its digest was taken, and a look-up by content does not find it.");
      }
    }
  }

  void Flag(const std::string& where, const char* name, uint8_t value) {
    // Values 0 and 1 pass silently.
    if (value > 1) {
      Warn("flag-not-0-or-1", where,
           std::string("The ") + name + " byte is " + std::to_string(value) +
               "; only 1 switches it on, so it reads as off.");
    }
  }

  // ---- windows --------------------------------------------------------------------

  void CheckImageIndex(const std::string& where, uint16_t index) {
    // With 5 images, indexes 0 to 4 pass and 5 is an error.
    if (index != kNoImage && index >= image_count_) {
      Error("image-out-of-range", where,
            "Image index " + std::to_string(index) + " is beyond the store's " + std::to_string(image_count_) +
                " images.");
    }
  }
  // Image indexes at the given byte offsets of every entry.
  void Images(const KeyedBlockList& list, const std::string& where, std::initializer_list<uint32_t> offsets) {
    for (const auto& block : list) {
      for (uint32_t offset : offsets) {
        // Offsets are byte positions of 16-bit words. A word is read only when both its bytes lie
        // in the block, so offset 4 needs a length of at least 6.
        if (offset + 2 <= block->len()) CheckImageIndex(where + " " + KeyText(block->flag, 4), block->GetWord(offset));
      }
    }
  }

  void Text(const TextBlock& text, const std::string& where) {
    // Each of the six lists is checked for repeated keys on its own, with three-part keys.
    for (const KeyedBlockList* list : {&text.position_list_, &text.text_list_, &text.font_size_list_, &text.font_name_list_,
                                       &text.font_color_list_, &text.font_bold_list_}) {
      Duplicates(*list, where, 3);
    }
    if (!text.text_list_.empty() && text.font_name_list_.empty()) {
      Warn("text-without-font", where, "The block has texts but no font name, so they are drawn in Tahoma.");
    }
  }

  void CheckPmWindow(const std::string& node, const PmWindow& w) {
    for (auto [value, name] : {std::pair{w.has_button_, " button"}, std::pair{w.has_purchase_, " purchase"},
                               std::pair{w.has_close_, " close"}, std::pair{w.has_close_text_, " close_caption"},
                               std::pair{w.has_title_, " title"}, std::pair{w.has_turntable_, " turntable"}}) {
      // Each present byte is checked, whether or not the part below is then checked.
      Flag(node + name, "present", value);
    }
    CustomTextKeys(node, w);
    Images(w.background_image_list_, node + " background", {0});
    Duplicates(w.background_image_list_, node + " background", 4);
    // Parts are checked only when their present byte is exactly 1. Background, custom texts, icons
    // and extra content are checked regardless.
    if (w.has_button_ == 1) {
      Images(w.button_image_list_, node + " button images", {0, 2, 4});
      Duplicates(w.button_image_list_, node + " button images", 4);
      Text(w.button_text_, node + " button caption");
    }
    if (w.has_purchase_ == 1) Text(w.purchase_text_, node + " purchase caption");
    if (w.has_close_ == 1) {
      Images(w.close_image_list_, node + " close images", {0, 2, 4});
      Duplicates(w.close_image_list_, node + " close images", 4);
    }
    if (w.has_close_text_ == 1) Text(w.close_text_, node + " close caption");
    if (w.has_title_ == 1) Text(w.title_text_, node + " title");
    Duplicates(w.custom_texts_, node + " custom texts", 4);
    Duplicates(w.icons_.icon_list_, node + " icons", 4);
    for (const auto& group : w.custom_texts_) {
      for (size_t i = 0; i < group->value.size(); ++i) {
        Text(*group->value[i], node + " custom text " + KeyText(group->flag, 4) + " #" + std::to_string(i));
      }
    }
    for (const auto& group : w.icons_.icon_list_) {
      for (size_t i = 0; i < group->value.size(); ++i) {
        // An icon's image index is the word at offset 0; entries shorter than 2 bytes are skipped.
        if (group->value[i]->len() >= 2) {
          CheckImageIndex(node + " icon " + KeyText(group->flag, 4) + " #" + std::to_string(i), group->value[i]->GetWord(0));
        }
      }
    }
    for (const auto& block : w.extra_content_.position_list_) {
      // Extra content position entries carry image indexes at the same offsets as button images,
      // but are shown with three-part keys.
      for (uint32_t offset : {0u, 2u, 4u}) {
        if (offset + 2 <= block->len()) CheckImageIndex(node + " extra " + KeyText(block->flag, 3), block->GetWord(offset));
      }
    }
    Text(w.extra_content_, node + " extra");
  }

  // Custom texts are looked up by the host's language index (0 to 10, or
  // "*"), then taken by position: only each block's first text entry shows.
  void CustomTextKeys(const std::string& node, const PmWindow& w) {
    for (const auto& group : w.custom_texts_) {
      const std::string at = node + " custom text " + KeyText(group->flag, 4);
      // The language is bits 16 to 23 of the key. A language byte of 11 or more, other than
      // kAnyPart, is an error.
      const uint32_t language = (group->flag >> 16) & 0xFF;
      if (language != kAnyPart && language >= kLanguageCount) {
        Error("custom-text-unreachable", at,
              "The key's language part " + std::to_string(language) +
                  " is no language index (0 to 10) and not \"*\", so no look-up finds these texts.");
      }
      for (size_t i = 0; i < group->value.size(); ++i) {
        const KeyedBlockList& texts = group->value[i]->text_list_;
        // Every text entry after the first warns, since only the first one is shown.
        for (size_t t = 1; t < texts.size(); ++t) {
          Warn("custom-text-unreachable", at + " #" + std::to_string(i),
               "The text under key " + KeyText(texts[t].flag, 3) +
                   " is never shown: a custom text shows its first text entry whatever the key, so give each "
                   "language its own custom text key instead.");
        }
      }
    }
  }

  void CheckHdWindow(const std::string& node, const HdWindow& w) {
    // Unlike the PM window, no present bytes gate the parts; every list is always checked.
    Images(w.background_image_list_, node + " background", {0});
    Images(w.button_image_list_, node + " button images", {0, 2, 4});
    Images(w.button_close_image_list_, node + " close images", {0, 2, 4});
    for (auto [list, name] :
         {std::pair{&w.background_image_list_, " background"}, std::pair{&w.button_image_list_, " button images"},
          std::pair{&w.title_text_list_, " titles"}, std::pair{&w.description_text_list_, " descriptions"},
          std::pair{&w.button_text_list_, " button texts"}, std::pair{&w.banner_type_, " banner type"},
          std::pair{&w.button_close_image_list_, " close images"}, std::pair{&w.description_close_text_list_, " close descriptions"}}) {
      Duplicates(*list, node + name, 4);
    }
    Duplicates(w.title_font_list_, node + " title fonts", 4);
    Duplicates(w.description_font_list_, node + " description fonts", 4);
    if (!w.title_text_list_.empty() && w.title_font_list_.empty()) {
      Warn("text-without-font", node + " titles", "The titles have no title font, so they are drawn in Tahoma.");
    }
    if (!w.description_text_list_.empty() && w.description_font_list_.empty()) {
      Warn("text-without-font", node + " descriptions",
           "The descriptions have no description font, so they are drawn in Tahoma.");
    }
    Text(w.button_font_, node + " button font");
    Text(w.entry_font_, node + " enter font");
    Text(w.button_close_font_, node + " close font");
  }

  static constexpr uint32_t kLanguageCount = 11;
  // Bits 0 to 10 set, that is 0x7FF, one per language index.
  static constexpr uint32_t kKnownLanguages = (1u << kLanguageCount) - 1;

  Document& doc_;
  int64_t today_;
  // Filled by Stored while nodes are walked and read only by CrossReference.
  std::vector<IniValue> values_;
  std::set<std::string> macros_;  // unknown macros already reported
  // Set from the store at the start of Run and used as the bound in CheckImageIndex.
  uint32_t image_count_ = 0;
  std::vector<Finding> findings_;
};

}  // namespace

std::vector<Finding> Lint(Document& doc, int64_t today, const std::vector<LimitIssue>& limits) {
  // A fresh Linter per call, so reported macros and recorded values never carry over between
  // documents.
  return Linter(doc, today).Run(limits);
}

}  // namespace upt
