/*
 * Keeps an INI document in memory as a case-insensitive list of section names, each owning an
 * IniSectionList of trimmed "name=value" lines, and loads and saves it as whole files. A load
 * decodes the bytes by their byte-order mark or the chosen encoding and, when the text has a
 * section header, keeps it unparsed as pending text. The first read after that scans the raw text;
 * a second read, any write, listing or save builds the sections through EnsureParsed.
 * IniSectionList finds lines by whole text or by name through hash indexes that are built lazily
 * and that edits keep right or drop. Changes to the section list mark the document changed, the
 * destructor saves a changed document unless its load failed, and a save always writes UTF-16 LE
 * with a byte-order mark and CR LF line ends.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <bit>
#include <new>

#include "base/numbers.h"
#include "base/utf.h"
#include "platform/date_time.h"
#include "platform/os/os.h"
#include "platform/path_util.h"

namespace zvxpp {
namespace {

constexpr uint32_t kAllOddAttributes = 0x3127;  // read-only ... not-content-indexed, all at once
// Cleared before a save so the write can replace the file, then given back once it is written.
constexpr uint32_t kReadOnlyOrHidden = os::kFileAttributeReadOnly | os::kFileAttributeHidden;
// Attributes a file can be given back after it was replaced.
constexpr uint32_t kSettableAttributes = os::kFileAttributeReadOnly | os::kFileAttributeHidden |
                                         os::kFileAttributeSystem | os::kFileAttributeArchive |
                                         os::kFileAttributeTemporary | os::kFileAttributeOffline |
                                         os::kFileAttributeNotContentIndexed;
// Number of tries ForceFolder makes; each try first checks for the folder, so a folder that
// appears between tries ends the loop with success.
constexpr int kMaxFolderAttempts = 101;
// No folder path the system accepts is longer.
constexpr size_t kMaxFolderPathLength = 32767;
// Mark files hold a few keys per section.
constexpr int32_t kTypicalSectionLines = 4;

// Every code unit up to U+0020 counts as a blank, control characters included.
bool IsTrimmed(char16_t c) { return c <= u' '; }

// A text of blanks only gives an empty view, since the end scan stops at start.
std::u16string_view Trim(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size() && IsTrimmed(text[start])) ++start;
  size_t end = text.size();
  while (end > start && IsTrimmed(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// What an index keys a line by: the whole line, or the part before its
// first "=" (none for a line without one).
std::optional<std::u16string_view> KeyOfLine(std::u16string_view line, bool by_name) {
  if (!by_name) return line;
  size_t equals = line.find(u'=');
  // Lines without "=" get no name key, so IndexOfName never finds them; stored names have no
  // blanks around them, because StoredLine trims them.
  if (equals == std::u16string_view::npos) return std::nullopt;
  return line.substr(0, equals);
}

// WriteString refuses any text with CR or LF, because either would split the stored line when it
// is saved and read back.
bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

bool IsAsciiText(std::u16string_view text) {
  for (char16_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Upper-case folding of the full character set, ASCII without a system call.
std::u16string FoldUpper(std::u16string_view text) {
  // The ASCII path moves a to z down by 32 (u'a', 0x61, becomes u'A', 0x41); any other text goes
  // to the system's full upper-casing.
  if (IsAsciiText(text)) {
    std::u16string out(text);
    for (auto& c : out) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    }
    return out;
  }
  return os::System().UpperCase(text);
}

// Whether two names are equal after FoldUpper, comparing ASCII in place.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    // The first non-ASCII code unit in either name hands both whole names to FoldUpper, so the
    // result agrees with the keys the indexes build through Fold.
    if (x >= 0x80 || y >= 0x80) return FoldUpper(a) == FoldUpper(b);
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Walks a text line by line, each line trimmed. CR LF, LF and CR end a line.
class LineCursor {
 public:
  explicit LineCursor(std::u16string_view text) : text_(text) {}

  // False at the end of the text.
  bool Next(std::u16string_view* line) {
    if (pos_ >= text_.size()) return false;
    size_t end = pos_;
    while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n') ++end;
    *line = Trim(text_.substr(pos_, end - pos_));
    // Steps past the break: two units for CR LF, one for a lone CR or LF, and one at the end of
    // the text, where pos_ reaches the size and the next call stops. "a\r\nb" gives "a" then "b";
    // a final break adds no empty line.
    pos_ = end + ((end + 1 < text_.size() && text_[end] == u'\r' && text_[end + 1] == u'\n') ? 2 : 1);
    return true;
  }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
};

enum class LineKind { kIgnored, kSection, kEntry };

// What a trimmed line of a document is: nothing (blank or a ";" comment), a
// section header (its trimmed name goes to `*section`) or a line of the
// current section.
LineKind KindOf(std::u16string_view line, std::u16string_view* section) {
  // The ";" test runs on the trimmed line, so indented comments are ignored too.
  if (line.empty() || line.front() == u';') return LineKind::kIgnored;
  // The size check keeps a lone "[" from being a header whose front and back are one character;
  // "[]" is a header with an empty name.
  if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
    *section = Trim(line.substr(1, line.size() - 2));
    return LineKind::kSection;
  }
  return LineKind::kEntry;
}

// ParseText keeps text only when this is true, because entry lines before the first header are
// dropped by AppendSections anyway.
bool HasSection(std::u16string_view text) {
  LineCursor cursor(text);
  std::u16string_view line;
  std::u16string_view section;
  while (cursor.Next(&line)) {
    if (KindOf(line, &section) == LineKind::kSection) return true;
  }
  return false;
}

// The line a section keeps for a trimmed entry line: "name=value" trimmed
// around the first "=", or the line itself when it has none.
std::u16string StoredLine(std::u16string_view line) {
  size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) return std::u16string(line);
  std::u16string_view name = Trim(line.substr(0, equals));
  std::u16string_view value = Trim(line.substr(equals + 1));
  // When neither side had blanks (trimmed sizes equal the untrimmed ones), the line is kept as it
  // is. "key = value" has equals at 4 and a name of size 3, so it is rebuilt as "key=value".
  if (name.size() == equals && value.size() == line.size() - equals - 1) return std::u16string(line);
  std::u16string stored;
  stored.reserve(name.size() + 1 + value.size());
  stored.append(name).append(u"=").append(value);
  return stored;
}

// The sections of `text`, appended to `sections`.
void AppendSections(IniSectionList& sections, std::u16string_view text) {
  // Null until the first header: entry lines before it belong to no section and are dropped.
  IniSectionList* current = nullptr;
  LineCursor cursor(text);
  std::u16string_view line;
  std::u16string_view section;
  while (cursor.Next(&line)) {
    switch (KindOf(line, &section)) {
      case LineKind::kIgnored: break;
      case LineKind::kSection: {
        // Each header appends a new section even when its name repeats, so lookups by name find
        // only the first of the two.
        auto lines = std::make_unique<IniSectionList>(/*case_sensitive=*/false);
        lines->Reserve(kTypicalSectionLines);
        current = lines.get();
        sections.AddObject(std::u16string(section), std::move(lines));
        break;
      }
      case LineKind::kEntry:
        if (current != nullptr) current->AddStr(StoredLine(line));  // else before the first section
        break;
    }
  }
}

void AppendLine(std::vector<uint8_t>& out, std::u16string_view text) {
  // Each line ends in CR LF, four bytes in UTF-16 LE.
  AppendUtf16Le(out, text);
  AppendUtf16Le(out, u"\r\n");
}

// The byte-order mark put into a newly created file; ANSI has none, so that file is created empty.
std::vector<uint8_t> Preamble(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return {0xEF, 0xBB, 0xBF};
    case TextEncoding::kUtf16Le: return {0xFF, 0xFE};
    case TextEncoding::kUtf16Be: return {0xFE, 0xFF};
    case TextEncoding::kAnsi: return {};
  }
  return {};
}

// Whether `bytes` are a whole document as SaveToStream writes it: the
// byte-order mark alone, or sections each ending with an empty line. A save
// reserves its copy's length before writing it, so a copy cut short ends in
// zeros and is told apart.
bool IsWholeSavedDocument(std::span<const uint8_t> bytes) {
  // CR LF CR LF in UTF-16 LE: the end of a section's last line, then the empty line that closes
  // every section.
  static constexpr uint8_t kEnd[] = {'\r', 0, '\n', 0, '\r', 0, '\n', 0};
  // An odd length cannot be UTF-16 text, and without FF FE the bytes were not written by
  // SaveToStream.
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE || bytes.size() % 2 != 0) return false;
  if (bytes.size() == 2) return true;
  // The smallest section, "[a]" with its closing empty line, is 7 units, so 2 + 14 = 16 bytes
  // ending in the eight end bytes; a copy ending in zeros fails the match.
  return bytes.size() >= 2 + sizeof kEnd && std::equal(std::begin(kEnd), std::end(kEnd), bytes.end() - sizeof kEnd);
}

// Creates `dir` and its missing parents, top down. The error when it does
// not exist afterwards.
os::Status CreateFolderPath(const std::u16string& dir) {
  auto& os = os::Files();
  std::vector<std::u16string> missing;
  std::u16string current = dir;
  // Climbs through parents until one exists, collecting the missing folders deepest first.
  while (!current.empty() && !os.DirectoryExists(current)) {
    missing.push_back(current);
    std::u16string parent = ExtractFileDir(current);
    if (parent.size() >= current.size()) break;  // a root that does not exist
    current = std::move(parent);
  }
  // Creates from the shallowest missing folder down, since each needs its parent; the first
  // failure returns its error.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (os::Status made = os.MakeDirectory(*it); !made.ok()) return made;
  }
  // Success is decided by whether `dir` exists at the end, not by the steps alone.
  return os.DirectoryExists(dir) ? os::kErrorSuccess : os::kErrorPathNotFound;
}

// ForceDirectoriesSafe with the error of the last failed attempt.
os::Status ForceFolder(std::u16string_view folder) {
  // These are treated as present without any check.
  if (folder.empty() || folder == u"\\" || folder == u".\\") return os::kErrorSuccess;
  // Longer than any path the system accepts, so no try is made.
  if (folder.size() > kMaxFolderPathLength) return os::kErrorFilenameTooLong;
  std::u16string dir(folder);
  while (dir.size() > 1 && IsPathDelimiter(dir.back()) && dir[dir.size() - 2] != u':') dir.pop_back();
  auto& os = os::Files();
  os::Status status = os::kErrorPathNotFound;
  // Up to kMaxFolderAttempts (101) tries; an existing folder ends the loop with success before any
  // creation.
  for (int attempt = 0; attempt < kMaxFolderAttempts; ++attempt) {
    if (os.DirectoryExists(dir)) return os::kErrorSuccess;
    status = CreateFolderPath(dir);
    if (status.ok()) return status;
  }
  // A folder that exists after the last failed try still counts; otherwise that try's error is
  // returned.
  return os.DirectoryExists(dir) ? os::Status() : status;
}

}  // namespace

// ---- IniSectionList ---------------------------------------------------

void IniSectionList::Index::Add(std::u16string key, int32_t position) {
  // Each key keeps the lowest position holding it and how many lines share it; a repeat only
  // raises the count and may lower `first`.
  auto [it, inserted] = slots.try_emplace(std::move(key), Slot{position, 1});
  if (!inserted) {
    ++it->second.count;
    if (position < it->second.first) it->second.first = position;
  }
}

// True when the index stays right after one line at `position` leaves: the last line of a key
// drops its slot, and with lines left it stays right only if that line was not the first. False
// for an unknown key and in that other case; callers then drop the index.
bool IniSectionList::Index::Remove(const std::u16string& key, int32_t position) {
  auto it = slots.find(key);
  if (it == slots.end()) return false;
  if (it->second.count == 1) {
    slots.erase(it);
    return true;
  }
  --it->second.count;
  return it->second.first != position;  // else the next line of that key is unknown
}

IniSectionList::IniSectionList(bool case_sensitive) : case_sensitive_(case_sensitive) {}

IniSectionList::~IniSectionList() = default;

// The untrimmed part before the first "="; a line without one gives an empty name, like "=x".
std::u16string_view IniSectionList::Names(int32_t index) const {
  std::u16string_view line = items_[index].text;
  size_t equals = line.find(u'=');
  return equals == std::u16string_view::npos ? std::u16string_view() : line.substr(0, equals);
}

// Everything after the first "=", so "a=b=c" gives "b=c"; empty for a line without "=".
std::u16string_view IniSectionList::ValueFromIndex(int32_t index) const {
  std::u16string_view line = items_[index].text;
  size_t equals = line.find(u'=');
  return equals == std::u16string_view::npos ? std::u16string_view() : line.substr(equals + 1);
}

// Builds index keys; lookups fold the searched key the same way, so a case-insensitive list finds
// "Main" under "MAIN".
std::u16string IniSectionList::Fold(std::u16string_view text) const {
  return case_sensitive_ ? std::u16string(text) : FoldUpper(text);
}

void IniSectionList::Changed() {
  if (on_change_) on_change_();
}

void IniSectionList::Put(int32_t index, std::u16string line) {
  std::u16string old = std::move(items_[index].text);
  items_[index].text = std::move(line);
  const std::u16string& now = items_[index].text;
  // The line index moves this position from the old key to the new one; when Remove can't keep it
  // right, the whole index is dropped and rebuilt on a later lookup.
  if (line_index_.valid) {
    std::u16string old_key = Fold(old);
    std::u16string new_key = Fold(now);
    if (old_key != new_key) {
      if (line_index_.Remove(old_key, index)) {
        line_index_.Add(std::move(new_key), index);
      } else {
        line_index_.Invalidate();
      }
    }
  }
  if (name_index_.valid) {
    size_t old_equals = old.find(u'=');
    size_t new_equals = now.find(u'=');
    std::u16string old_name = old_equals == old.npos ? std::u16string() : Fold(std::u16string_view(old).substr(0, old_equals));
    std::u16string new_name = new_equals == now.npos ? std::u16string() : Fold(std::u16string_view(now).substr(0, new_equals));
    // Only a line that keeps a "=" and the same folded name leaves the name index as it is;
    // WriteString's replacement of a value is that case.
    bool same = old_equals != old.npos && new_equals != now.npos && old_name == new_name;
    if (!same) {
      // An old name that cannot be removed cleanly drops the index, and the valid check then skips
      // the Add.
      if (old_equals != old.npos && !name_index_.Remove(old_name, index)) name_index_.Invalidate();
      if (name_index_.valid && new_equals != now.npos) name_index_.Add(std::move(new_name), index);
    }
  }
  Changed();
}

// Appends a line with its owned object and returns its position; the line index is extended in
// place, because an appended line never comes before an existing line of its key.
int32_t IniSectionList::AddObject(std::u16string line, std::unique_ptr<IniSectionList> object) {
  int32_t position = Count();
  items_.push_back(Item{std::move(line), std::move(object)});
  const std::u16string& added = items_.back().text;
  if (line_index_.valid) line_index_.Add(Fold(added), position);
  if (name_index_.valid) {
    size_t equals = added.find(u'=');
    if (equals == added.npos) {
      name_index_.Invalidate();
    } else {
      name_index_.Add(Fold(std::u16string_view(added).substr(0, equals)), position);
    }
  }
  Changed();
  return position;
}

// Appends without updating either index; an index that is built, or has served one scan, is
// invalidated. A new section list has neither, so loading many lines costs no index work.
void IniSectionList::AddStr(std::u16string line) {
  items_.push_back(Item{std::move(line), nullptr});
  if (line_index_.valid || line_index_.scanned) line_index_.Invalidate();
  if (name_index_.valid || name_index_.scanned) name_index_.Invalidate();
  Changed();
}

void IniSectionList::Delete(int32_t index) {
  // Every later position shifts down by one, so both indexes are dropped rather than corrected.
  items_.erase(items_.begin() + index);
  line_index_.Invalidate();
  name_index_.Invalidate();
  Changed();
}

void IniSectionList::Clear() {
  // An already empty list raises no change notice.
  if (items_.empty()) return;
  items_.clear();
  line_index_.Invalidate();
  name_index_.Invalidate();
  Changed();
}

// Goes through the lines in order, so each key's `first` is its lowest position.
void IniSectionList::BuildIndex(Index& index, bool by_name) {
  index.slots.clear();
  index.slots.reserve(items_.size());
  for (int32_t i = 0; i < Count(); ++i) {
    if (auto key = KeyOfLine(items_[i].text, by_name)) index.Add(Fold(*key), i);
  }
  index.valid = true;
}

bool IniSectionList::SameKey(std::u16string_view a, std::u16string_view b) const {
  return case_sensitive_ ? a == b : SameIgnoringCase(a, b);
}

// A linear search without folding the whole list; it serves the first lookup, so a single lookup
// never pays for a build.
int32_t IniSectionList::Scan(std::u16string_view key, bool by_name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    auto line_key = KeyOfLine(items_[i].text, by_name);
    if (line_key && SameKey(*line_key, key)) return i;
  }
  return -1;
}

// Returns the first position with that key, or -1.
int32_t IniSectionList::Lookup(Index& index, std::u16string_view key, bool by_name) {
  if (!index.valid) {
    // The first lookup with no valid index scans, the next one builds the index, and later ones
    // hash the folded key.
    if (!index.scanned) {
      index.scanned = true;
      return Scan(key, by_name);
    }
    BuildIndex(index, by_name);
  }
  auto it = index.slots.find(Fold(key));
  return it == index.slots.end() ? -1 : it->second.first;
}

int32_t IniSectionList::IndexOf(std::u16string_view line) { return Lookup(line_index_, line, false); }

int32_t IniSectionList::IndexOfName(std::u16string_view name) { return Lookup(name_index_, name, true); }

// ---- IniFile -----------------------------------------------------------

IniFile::IniFile() : IniFile(u"", std::nullopt) {}

// With a path, the file is loaded; a missing file with no load error is created, and any load or
// create error sets load_failed_, which stops the destructor from saving.
IniFile::IniFile(std::u16string_view file_path, std::optional<TextEncoding> encoding)
    : file_path_(file_path), sections_(std::make_unique<IniSectionList>(/*case_sensitive=*/false)) {
  if (!file_path_.empty()) {
    LoadFromFile(file_path_);
    if (last_load_save_error_ == 0 && load_found_no_file_) CreateMissingFile(encoding);
    if (last_load_save_error_ != 0) load_failed_ = true;
  }
  // From here on, a change to the list of sections marks the document
  // changed and forgets the last section found.
  track_changes_ = true;
  sections_->SetOnChange([this] { SectionsChanged(); });
}

void IniFile::SectionsChanged() {
  // Ignored until construction ends, so the load itself is no change.
  if (!track_changes_) return;
  changed_ = true;
  // Positions in sections_ may have moved, so WriteString's cache of the last section is cleared.
  last_found_section_index_ = -1;
  last_found_section_.clear();
}

IniFile::~IniFile() {
  try {
    // A document whose load failed is never written back over its file.
    if (!load_failed_ && changed_) UpdateFile();
  } catch (...) {
    // A save at destruction fails silently, as any failed save.
  }
}

void IniFile::CreateMissingFile(std::optional<TextEncoding> encoding) {
  auto& os = os::Files();
  std::u16string dir = ExtractFileDir(file_path_);
  if (os::Status folder = ForceFolder(dir); !folder.ok()) {
    // Nothing can be kept there: the object reads as empty and never saves.
    last_load_save_error_ = folder.error();
    return;
  }
  // A requested encoding is kept, so later loads decode a file without a mark with it.
  if (encoding) encoding_ = encoding;
  std::vector<uint8_t> preamble = encoding ? Preamble(*encoding) : std::vector<uint8_t>();
  // No encoding or ANSI gives no preamble and an empty file; otherwise a new file holds only the
  // mark.
  if (preamble.empty()) {
    os.CreateEmptyFile(file_path_);
  } else {
    os.WriteWholeFile(file_path_, preamble, os::WriteMode::kCreateNew);
  }
}

// A byte-order mark decides first (UTF-8, then UTF-16 LE, then BE) and is stripped; without one,
// encoding_ decides, ANSI when unset.
std::u16string IniFile::DecodeFileText(std::span<const uint8_t> bytes) const {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return Utf8ToUtf16(bytes.subspan(3));
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Utf16LeToString(bytes.subspan(2));
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return Utf16BeToString(bytes.subspan(2));
  switch (encoding_.value_or(TextEncoding::kAnsi)) {
    case TextEncoding::kUtf8: return Utf8ToUtf16(bytes);
    case TextEncoding::kUtf16Le: return Utf16LeToString(bytes);
    case TextEncoding::kUtf16Be: return Utf16BeToString(bytes);
    case TextEncoding::kAnsi: break;
  }
  // Every ANSI code page keeps ASCII as it is.
  if (IsAscii(bytes)) return AsciiBytesToUtf16(bytes);
  return os::System().DecodeAnsi(bytes);
}

void IniFile::LoadFromFile(std::u16string_view file_name) {
  last_load_save_error_ = 0;
  load_found_no_file_ = false;
  try {
    auto& os = os::Files();
    std::u16string name(file_name);
    auto bytes = os.ReadWholeFile(name);
    // A failed read is no error when the file does not exist: the document becomes empty and the
    // constructor may create the file.
    if (!bytes) {
      if (!os.FileExists(name)) {
        load_found_no_file_ = true;
        Clear();
        return;
      }
      // Any other failure keeps its error and leaves the current contents untouched.
      last_load_save_error_ = bytes.error();
      return;
    }
    ParseText(DecodeFileText(*bytes));
  } catch (const std::bad_alloc&) {
    last_load_save_error_ = os::kErrorNotEnoughMemory;
  }
}

void IniFile::LoadFromStream(std::span<const uint8_t> stream) {
  try {
    ParseText(DecodeFileText(stream));
  } catch (const std::bad_alloc&) {
    // Errors of a stream load are ignored.
  }
}

// Joins the lines with LF so they go through the same parsing as a loaded file.
void IniFile::SetStrings(const std::vector<std::u16string>& list) {
  std::u16string text;
  for (const auto& line : list) {
    text += line;
    text += u'\n';
  }
  ParseText(std::move(text));
}

void IniFile::ParseText(std::u16string text) {
  // A text without any header leaves the document empty, since none of its entry lines would
  // belong to a section.
  Clear();
  if (HasSection(text)) {
    pending_text_ = std::move(text);
    pending_read_ = false;
    // Keeping new text counts as a change, while building sections from it later does not.
    SectionsChanged();
  }
  // With two sections of one name, a cache left on the last one would send
  // writes to the second while reads find the first.
  last_found_section_index_ = -1;
  last_found_section_.clear();
}

void IniFile::EnsureParsed() const {
  if (!pending_text_) return;
  // Moved out and reset first, so the document has no pending text while its sections are built.
  std::u16string text = std::move(*pending_text_);
  pending_text_.reset();
  // The document holds these sections already: building them is no change.
  struct Quiet {
    IniSectionList& list;
    std::function<void()> on_change;
    ~Quiet() { list.SetOnChange(std::move(on_change)); }
  } quiet{*sections_, sections_->SetOnChange(nullptr)};
  AppendSections(*sections_, text);
}

// True once per pending text, letting the first read scan the raw text; the second read parses it
// and returns false, so callers go through the sections.
bool IniFile::ReadPendingText() {
  if (!pending_text_) return false;
  if (!pending_read_) {
    pending_read_ = true;
    return true;
  }
  EnsureParsed();  // looked up again: the lines pay off
  return false;
}

// Searches only the first section of that name, case-insensitive, matching what the sections'
// IndexOf finds.
std::optional<std::u16string_view> IniFile::FindPendingValue(std::u16string_view section,
                                                                  std::u16string_view ident) const {
  LineCursor cursor(*pending_text_);
  std::u16string_view line;
  std::u16string_view line_section;
  bool inside = false;
  while (cursor.Next(&line)) {
    switch (KindOf(line, &line_section)) {
      case LineKind::kIgnored: break;
      case LineKind::kSection:
        if (inside) return std::nullopt;  // the first section of that name has ended
        inside = SameIgnoringCase(line_section, section);
        break;
      case LineKind::kEntry: {
        if (!inside) break;
        size_t equals = line.find(u'=');
        // Name and value are trimmed as StoredLine would store them, and the first matching name
        // wins, as IndexOfName returns the lowest position.
        if (equals != std::u16string_view::npos && SameIgnoringCase(Trim(line.substr(0, equals)), ident)) {
          return Trim(line.substr(equals + 1));
        }
        break;
      }
    }
  }
  return std::nullopt;
}

// Each section becomes "[name]", its lines and one empty line, the same shape SaveToStream writes.
void IniFile::GetStrings(std::vector<std::u16string>& list) const {
  EnsureParsed();
  list.clear();
  for (int32_t i = 0; i < sections_->Count(); ++i) {
    list.push_back(u"[" + sections_->Strings(i) + u"]");
    const IniSectionList* lines = sections_->Objects(i);
    for (int32_t j = 0; j < lines->Count(); ++j) list.push_back(lines->Strings(j));
    list.emplace_back();
  }
}

void IniFile::SaveToStream(std::vector<uint8_t>& stream) const {
  EnsureParsed();
  size_t chars = 0;
  for (int32_t i = 0; i < sections_->Count(); ++i) {
    const IniSectionList* lines = sections_->Objects(i);
    // Per section, the name plus "[", "]", its CR LF and the closing empty line's CR LF make six
    // units; each line adds its own CR LF, two.
    chars += sections_->Strings(i).size() + 6;
    for (int32_t j = 0; j < lines->Count(); ++j) chars += lines->Strings(j).size() + 2;
  }
  stream.clear();
  // Two bytes per unit plus the mark, reserved in one step before any writing.
  stream.reserve(2 + chars * 2);
  stream.assign({0xFF, 0xFE});
  for (int32_t i = 0; i < sections_->Count(); ++i) {
    AppendUtf16Le(stream, u"[");
    AppendUtf16Le(stream, sections_->Strings(i));
    AppendLine(stream, u"]");
    const IniSectionList* lines = sections_->Objects(i);
    for (int32_t j = 0; j < lines->Count(); ++j) AppendLine(stream, lines->Strings(j));
    AppendLine(stream, u"");
  }
}

void IniFile::SaveToFile(std::u16string_view file_name) {
  try {
    auto& os = os::Files();
    std::u16string name(file_name);
    std::u16string dir = ExtractFileDir(name);
    // A bare file name gets the ".\\" prefix and no folder is forced.
    if (dir.empty()) {
      name = u".\\" + name;
    } else if (os::Status folder = ForceFolder(dir); !folder.ok()) {
      last_load_save_error_ = folder.error();
      return;
    }
    uint32_t attributes = os.FileAttributes(name);
    // A file that has every attribute of kAllOddAttributes set is first reset to archive alone.
    if (attributes != os::kInvalidFileAttributes && (attributes & kAllOddAttributes) == kAllOddAttributes) {
      os.ChangeFileAttributes(name, os::kFileAttributeArchive);
      attributes = os.FileAttributes(name);
    }
    bool cleared = attributes != os::kInvalidFileAttributes && (attributes & kReadOnlyOrHidden) != 0;
    if (cleared) os.ChangeFileAttributes(name, attributes & ~kReadOnlyOrHidden);

    // Reset only here, so a folder error above keeps its code.
    last_load_save_error_ = 0;
    std::vector<uint8_t> bytes;
    SaveToStream(bytes);
    os::Status written = os.SaveWholeFile(name, bytes);
    if (!written.ok()) last_load_save_error_ = written.error();
    // The file gets back the attributes cleared for the write.
    if (cleared) os.ChangeFileAttributes(name, attributes & kSettableAttributes);
  } catch (const std::bad_alloc&) {
    last_load_save_error_ = os::kErrorNotEnoughMemory;
  }
}

void IniFile::UpdateFile() {
  // Without a path, nothing is saved and changed_ stays set.
  if (file_path_.empty()) return;
  SaveToFile(file_path_);
  // changed_ stays set after a failed save, so a later UpdateFile or the destructor tries again.
  if (last_load_save_error_ == 0) changed_ = false;
}

// Only changes where later saves go; the second parameter is ignored and nothing is reloaded.
void IniFile::Rename(std::u16string_view file_name, bool /*Reload*/) { file_path_ = std::u16string(file_name); }

void IniFile::Clear() {
  // Dropping pending text is a change; sections_->Clear reports its own only when it had sections.
  if (pending_text_) {
    pending_text_.reset();
    SectionsChanged();
  }
  sections_->Clear();
}

// The first section of that name, case-insensitive; null when there is none.
IniSectionList* IniFile::FindSection(std::u16string_view section) {
  EnsureParsed();
  int32_t index = sections_->IndexOf(section);
  return index >= 0 ? sections_->Objects(index) : nullptr;
}

int32_t IniFile::AddSection(std::u16string_view name) {
  auto lines = std::make_unique<IniSectionList>(/*case_sensitive=*/false);
  lines->Reserve(kTypicalSectionLines);
  // Appending fires SectionsChanged, which clears the cache before it is set to the new section
  // below.
  int32_t index = sections_->AddObject(std::u16string(name), std::move(lines));
  last_found_section_ = std::u16string(name);
  last_found_section_index_ = index;
  return index;
}

// Returns the trimmed value; a missing section or name gives `fallback`, while a present empty
// value gives an empty string.
std::u16string IniFile::ReadString(std::u16string_view section, std::u16string_view ident,
                                        std::u16string_view fallback) {
  if (ReadPendingText()) return std::u16string(FindPendingValue(section, ident).value_or(fallback));
  IniSectionList* lines = FindSection(section);
  int32_t index = lines != nullptr ? lines->IndexOfName(ident) : -1;
  return std::u16string(index >= 0 ? lines->ValueFromIndex(index) : fallback);
}

bool IniFile::ValueExists(std::u16string_view section, std::u16string_view ident) {
  if (ReadPendingText()) return FindPendingValue(section, ident).has_value();
  IniSectionList* lines = FindSection(section);
  return lines != nullptr && lines->IndexOfName(ident) >= 0;
}

bool IniFile::SectionExists(std::u16string_view section) { return FindSection(section) != nullptr; }

// Names of the lines with "=", in stored order with duplicates kept; lines without "=" are
// skipped.
void IniFile::ReadSection(std::u16string_view section, std::vector<std::u16string>& strings) {
  strings.clear();
  IniSectionList* lines = FindSection(section);
  if (lines == nullptr) return;
  for (int32_t i = 0; i < lines->Count(); ++i) {
    if (lines->Strings(i).find(u'=') != std::u16string::npos) strings.emplace_back(lines->Names(i));
  }
}

void IniFile::ReadSections(std::vector<std::u16string>& strings) const {
  EnsureParsed();
  strings.clear();
  for (int32_t i = 0; i < sections_->Count(); ++i) strings.push_back(sections_->Strings(i));
}

void IniFile::WriteString(std::u16string_view section, std::u16string_view ident, std::u16string_view value) {
  if (HasLineBreak(section) || HasLineBreak(ident) || HasLineBreak(value)) return;
  EnsureParsed();
  int32_t index = -1;
  // The cache compares names exactly, so a name cased differently takes the IndexOf path and still
  // finds the same section.
  if (last_found_section_index_ >= 0 && section == last_found_section_) {
    index = last_found_section_index_;
  } else {
    index = sections_->IndexOf(section);
    if (index >= 0) {
      last_found_section_ = std::u16string(section);
      last_found_section_index_ = index;
    } else {
      index = AddSection(section);
    }
  }
  IniSectionList* lines = sections_->Objects(index);
  std::u16string line;
  line.reserve(ident.size() + 1 + value.size());
  line.append(ident).append(u"=").append(value);
  // With allow_same_ident_ set, every write appends a new line, while reads still find the first
  // one.
  int32_t existing = allow_same_ident_ ? -1 : lines->IndexOfName(ident);
  if (existing >= 0) {
    // The name is unchanged, so Put keeps the name index as it is.
    lines->Put(existing, std::move(line));
  } else {
    lines->Add(std::move(line));
  }
  // Set here because edits to a section's own lines do not reach SectionsChanged.
  changed_ = true;
}

// Removes only the first line of that name.
void IniFile::DeleteKey(std::u16string_view section, std::u16string_view ident) {
  IniSectionList* lines = FindSection(section);
  int32_t index = lines != nullptr ? lines->IndexOfName(ident) : -1;
  if (index < 0) return;
  lines->Delete(index);
  changed_ = true;
}

int32_t IniFile::ReadInteger(std::u16string_view section, std::u16string_view ident, int32_t fallback) {
  std::u16string text = ReadString(section, ident, u"");
  // "0x" or "0X" with one to eight hex digits: "0xFFFFFFFF" is 10 units and reads as -1 after the
  // cast; longer or non-hex text gives `fallback`.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    if (text.size() > 10) return fallback;
    uint32_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
      char16_t c = text[i];
      int digit = c >= u'0' && c <= u'9' ? c - u'0'
                  : c >= u'a' && c <= u'f' ? c - u'a' + 10
                  : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                           : -1;
      if (digit < 0) return fallback;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
  }
  return ParseInteger32(text).value_or(fallback);
}

void IniFile::WriteInteger(std::u16string_view section, std::u16string_view ident, int32_t value) {
  WriteString(section, ident, AsciiToUtf16(std::to_string(value)));
}

// Any nonzero integer reads as true, such as "2" or "0x10"; text that is not a number gives
// `fallback`.
bool IniFile::ReadBool(std::u16string_view section, std::u16string_view ident, bool fallback) {
  return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

void IniFile::WriteBool(std::u16string_view section, std::u16string_view ident, bool value) {
  WriteString(section, ident, value ? u"1" : u"0");
}

void IniFile::WriteDateTime(std::u16string_view section, std::u16string_view name, double value) {
  // No text, and so no write, for a value outside years 1 to 9999 or not finite.
  auto text = FormatIniDateTime(value);
  if (text) WriteString(section, name, *text);
}

double IniFile::ReadDateTime(std::u16string_view section, std::u16string_view name, double fallback) {
  std::u16string text = ReadString(section, name, u"");
  // An empty value gives `fallback` without parsing; unparsable text gives it too.
  if (text.empty()) return fallback;
  return ParseDateTime(text, IniDateTimeFormat()).value_or(fallback);
}

void IniFile::WriteFloat(std::u16string_view section, std::u16string_view name, double value) {
  WriteString(section, name, FormatFloatGeneral(value, IniNumberFormat().decimal_separator));
}

double IniFile::ReadFloat(std::u16string_view section, std::u16string_view name, double fallback) {
  std::u16string text = ReadString(section, name, u"");
  if (text.empty()) return fallback;
  // Commas become dots, so "1,5" reads as 1.5 with the INI format's "." separator.
  for (auto& c : text) {
    if (c == u',') c = u'.';
  }
  return ParseFloat(text, IniNumberFormat().decimal_separator).value_or(fallback);
}

void IniFile::WriteDateTimeAsInt(std::u16string_view section, std::u16string_view ident, double value) {
  // Stores the double's raw bits as a signed decimal so ReadDateTimeFromInt gets it back exactly;
  // 1.0 is stored as 4607182418800017408.
  WriteString(section, ident, AsciiToUtf16(std::to_string(std::bit_cast<int64_t>(value))));
}

double IniFile::ReadDateTimeFromInt(std::u16string_view section, std::u16string_view name, double fallback) {
  auto bits = ParseInteger64(ReadString(section, name, u""));
  return bits ? std::bit_cast<double>(*bits) : fallback;
}

// ---- Interrupted saves -------------------------------------------------------

void RecoverInterruptedSaves(std::u16string_view file_path) {
  try {
    auto& os = os::Files();
    std::u16string path(file_path);
    for (const std::u16string& leftover : os.SaveLeftovers(path)) {
      // Newest first: the first whole copy of a missing file takes its place.
      if (os.FileAttributes(path) == os::kInvalidFileAttributes) {
        auto bytes = os.ReadWholeFile(leftover);
        // `continue` skips the removal: the renamed copy is now the file.
        if (bytes && IsWholeSavedDocument(*bytes) && os.RenameFile(leftover, path)) continue;
      }
      // Every other leftover is deleted: any left once the file exists, an incomplete copy, or one
      // whose rename failed.
      os.RemoveFile(leftover);
    }
  } catch (const std::bad_alloc&) {
    // Nothing recovered; the leftovers wait for the next save.
  }
}

// ---- Folders ----------------------------------------------------------------

bool ForceDirectoriesSafe(std::u16string_view dir) { return ForceFolder(dir).ok(); }

}  // namespace zvxpp
