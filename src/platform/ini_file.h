// INI files held wholly in memory: loaded in one piece, written back in one
// piece, never written when they could not be loaded. Every stored mark,
// counter and date of the library goes through `IniFile`.
//
// Nothing here throws: load and save failures are recorded in
// `last_load_save_error_`, and unusable input (a folder that cannot be
// created, a name that would break the file's lines) reads as absent or is
// not written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/os/os.h"

namespace zvxpp {

// A list of lines with two hash indexes, over whole lines and over the part
// before the first "=" of each line. Both are built when a list is looked
// up more than once, kept current by `AddObject` and `Put`, and dropped by
// other changes.
// Lookups find the first matching line. Each line may own a nested list
// (the section list of an INI document owns each section's lines).
class IniSectionList {
 public:
  explicit IniSectionList(bool case_sensitive = false);
  ~IniSectionList();
  IniSectionList(const IniSectionList&) = delete;
  IniSectionList& operator=(const IniSectionList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool CaseSensitive() const { return case_sensitive_; }
  // REQUIRES: 0 <= index < Count().
  const std::u16string& Strings(int32_t index) const { return items_[index].text; }
  IniSectionList* Objects(int32_t index) const { return items_[index].object.get(); }
  // The text before the first "=", empty for a line without one.
  std::u16string_view Names(int32_t index) const;
  // The text after the first "=", empty for a line without one.
  std::u16string_view ValueFromIndex(int32_t index) const;

  // Replaces line `index`, keeping valid indexes current.
  void Put(int32_t index, std::u16string line);
  // Appends a line that owns `object` (may be null), keeping valid indexes
  // current. Returns the new line's index.
  int32_t AddObject(std::u16string line, std::unique_ptr<IniSectionList> object);
  int32_t Add(std::u16string line) { return AddObject(std::move(line), nullptr); }
  // Appends a line without index upkeep (the indexes are rebuilt on the next
  // lookup): the fast way to fill a list.
  void AddStr(std::u16string line);
  void Delete(int32_t index);
  void Clear();
  // Room for `count` lines without reallocation.
  void Reserve(int32_t count) { items_.reserve(static_cast<size_t>(count)); }

  // The first line equal to `line` / whose name part equals `name`, under
  // the list's case rule; -1 when none.
  int32_t IndexOf(std::u16string_view line);
  int32_t IndexOfName(std::u16string_view name);

  // Called after every change to the list itself (not to nested lists).
  // Returns the previous handler.
  std::function<void()> SetOnChange(std::function<void()> on_change) {
    std::swap(on_change_, on_change);
    return on_change;
  }

 private:
  struct Item {
    std::u16string text;
    std::unique_ptr<IniSectionList> object;
  };
  // Key -> first position and number of lines with that key.
  struct Slot {
    int32_t first = 0;
    int32_t count = 0;
  };
  struct Index {
    std::unordered_map<std::u16string, Slot> slots;
    bool valid = false;
    // A first lookup after a change scans; a second one builds the index
    // (a list read once, as most are, never pays for it).
    bool scanned = false;
    void Add(std::u16string key, int32_t position);
    // False when the index can no longer tell the first line of `key`.
    bool Remove(const std::u16string& key, int32_t position);
    void Invalidate() {
      slots.clear();
      valid = false;
      scanned = false;
    }
  };

  std::u16string Fold(std::u16string_view text) const;
  bool SameKey(std::u16string_view a, std::u16string_view b) const;
  // The first line (or name part) equal to `key`, by comparing each.
  int32_t Scan(std::u16string_view key, bool by_name) const;
  void BuildIndex(Index& index, bool by_name);
  int32_t Lookup(Index& index, std::u16string_view key, bool by_name);
  void Changed();

  bool case_sensitive_;
  std::vector<Item> items_;
  Index line_index_;
  Index name_index_;
  std::function<void()> on_change_;
};

// Encodings a new INI file may be started with (its byte-order mark).
enum class TextEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

class IniFile {
 public:
  // An empty object without a file.
  IniFile();
  // An object on `FilePath`, loaded from it. When no file exists there, its
  // folders and an empty file (holding only `AEncoding`'s byte-order mark,
  // if any) are created. A failed load (or a folder that cannot be
  // created) keeps the object from saving itself.
  explicit IniFile(std::u16string_view file_path, std::optional<TextEncoding> encoding = std::nullopt);
  // Saves when changed and not load-failed.
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Replaces the document with the file's content (a missing file empties
  // it). On failure the error code goes to last_load_save_error_ and the
  // document is kept.
  void LoadFromFile(std::u16string_view file_name);
  // Replaces the document with the content of `Stream`.
  void LoadFromStream(std::span<const uint8_t> stream);
  // Replaces the document by parsing `List` (trimmed lines; comments, blank
  // lines and lines before the first section dropped).
  void SetStrings(const std::vector<std::u16string>& list);
  // The document as lines: each section's "[name]", its lines, "".
  void GetStrings(std::vector<std::u16string>& list) const;
  // Writes the whole document as UTF-16LE with a byte-order mark, CR LF
  // line ends, so that a crash leaves the old or the new document whole
  // (os::FileService::SaveWholeFile). Errors go to last_load_save_error_.
  void SaveToFile(std::u16string_view file_name);
  // `Stream` becomes the bytes SaveToFile writes.
  void SaveToStream(std::vector<uint8_t>& stream) const;
  // Saves to the object's file (when it has one); a successful save makes
  // the object unchanged.
  void UpdateFile();
  // Later saves go to `FileName`; nothing is reloaded, whatever `Reload` says.
  void Rename(std::u16string_view file_name, bool reload);
  void Clear();

  std::u16string ReadString(std::u16string_view section, std::u16string_view ident, std::u16string_view fallback);
  bool ValueExists(std::u16string_view section, std::u16string_view ident);
  bool SectionExists(std::u16string_view section);
  // The key names of a section's lines (lines without "=" are left out).
  void ReadSection(std::u16string_view section, std::vector<std::u16string>& strings);
  void ReadSections(std::vector<std::u16string>& strings) const;

  // Sets or adds Ident=Value. A section, key or value holding a line break
  // would break the file's lines: such a write is refused and changes
  // nothing.
  void WriteString(std::u16string_view section, std::u16string_view ident, std::u16string_view value);
  void DeleteKey(std::u16string_view section, std::u16string_view ident);

  // Decimal, or hexadecimal after "0x"; the default when it is neither.
  int32_t ReadInteger(std::u16string_view section, std::u16string_view ident, int32_t fallback);
  void WriteInteger(std::u16string_view section, std::u16string_view ident, int32_t value);
  bool ReadBool(std::u16string_view section, std::u16string_view ident, bool fallback);
  void WriteBool(std::u16string_view section, std::u16string_view ident, bool value);
  // "mm/dd/yyyy hh:nn:ss:zzz"; a value that is no date (out of years 1 to
  // 9999, not finite) is not written.
  void WriteDateTime(std::u16string_view section, std::u16string_view name, double value);
  double ReadDateTime(std::u16string_view section, std::u16string_view name, double fallback);
  // General format, 15 significant digits, "." as decimal separator.
  void WriteFloat(std::u16string_view section, std::u16string_view name, double value);
  // "," is read as ".".
  double ReadFloat(std::u16string_view section, std::u16string_view name, double fallback);
  // The 64 bits of the value as a signed decimal integer.
  void WriteDateTimeAsInt(std::u16string_view section, std::u16string_view ident, double value);
  double ReadDateTimeFromInt(std::u16string_view section, std::u16string_view name, double fallback);

  bool IniChanged() const { return changed_; }
  void SetIniChanged(bool value) { changed_ = value; }
  // The section list, its lines built. A later load replaces them only when
  // they are next asked for: call Sections() again after a load.
  IniSectionList& Sections() {
    EnsureParsed();
    return *sections_;
  }
  const std::u16string& FileName() const { return file_path_; }

  // WriteString appends a new line even when the key exists.
  bool allow_same_ident_ = false;
  // System error code of the last failed load or save; 0 after a good one.
  uint32_t last_load_save_error_ = 0;

 private:
  // The lines of `Section`, or null.
  IniSectionList* FindSection(std::u16string_view section);
  int32_t AddSection(std::u16string_view name);
  // Replaces the document with `text`. Its lines are only built when
  // something needs them: a single ReadString or ValueExists, the usual use
  // of a freshly loaded file, reads the text as it is.
  void ParseText(std::u16string text);
  // Builds the lines of a loaded text, if not yet built. Changes nothing
  // observable: the document already holds that text.
  void EnsureParsed() const;
  // The value of `Ident` read straight from the loaded text; none when the
  // section or key is absent. REQUIRES: pending_text_.
  std::optional<std::u16string_view> FindPendingValue(std::u16string_view section, std::u16string_view ident) const;
  // Whether a lookup may read the loaded text instead of building its lines.
  bool ReadPendingText();
  // What a change to the list of sections does once the object is loaded.
  void SectionsChanged();
  std::u16string DecodeFileText(std::span<const uint8_t> bytes) const;
  void CreateMissingFile(std::optional<TextEncoding> encoding);

  std::u16string file_path_;
  std::unique_ptr<IniSectionList> sections_;
  std::u16string last_found_section_;
  int32_t last_found_section_index_ = -1;
  bool changed_ = false;
  bool load_failed_ = false;
  std::optional<TextEncoding> encoding_;
  // Changes to the list of sections mark the document changed (set once
  // the object has been loaded).
  bool track_changes_ = false;
  // The last LoadFromFile found no file at its path.
  bool load_found_no_file_ = false;
  // A loaded text holding at least one section, whose lines are not built
  // yet; sections_ is then empty.
  mutable std::optional<std::u16string> pending_text_;
  // A lookup has already read the pending text.
  bool pending_read_ = false;
};

// Removes the temporary copies that saves of `FilePath` ended midway left
// beside it; when the file itself is missing, the newest copy that holds a
// whole document takes its place first. For callers that hold the file's
// lock between processes (a save in progress is not told apart).
void RecoverInterruptedSaves(std::u16string_view file_path);

// Creates `Dir` with its missing parents; nothing to do for "", "\" or ".\".
// Gives up after 101 attempts. False when the folder does not exist
// afterwards; never throws.
bool ForceDirectoriesSafe(std::u16string_view dir);

}  // namespace zvxpp
