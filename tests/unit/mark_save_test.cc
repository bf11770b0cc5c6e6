// Saves of mark files that end midway: at every step of a save (crash
// points through the OS seam) and at random moments (a writer process killed
// in a loop), the file holds the old or the new document whole, and the next
// save clears what the interrupted ones left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/utf.h"
#include "platform/ini_file.h"
#include "support/child_process.h"
#include "support/fake_os.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

namespace fs = std::filesystem;
using Step = os::FileService::SaveStep;
using Lines = std::vector<std::u16string>;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// A folder's files (their bytes) and links (their targets), by relative path.
struct FolderState {
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, fs::path> links;
};

FolderState Snapshot(const fs::path& root) {
  FolderState state;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = it->path().lexically_relative(root).generic_string();
    if (it->is_symlink()) {
      state.links[name] = fs::read_symlink(it->path());
    } else if (it->is_regular_file()) {
      state.files[name] = ReadFileBytes(it->path());
    }
  }
  return state;
}

void Restore(const FolderState& state, const fs::path& root) {
  for (const auto& [name, bytes] : state.files) {
    fs::create_directories((root / name).parent_path());
    WriteFileBytes(root / name, bytes);
  }
  for (const auto& [name, target] : state.links) {
    fs::create_directories((root / name).parent_path());
    fs::create_symlink(target, root / name);
  }
}

std::set<std::string> Names(const FolderState& state) {
  std::set<std::string> names;
  for (const auto& entry : state.files) names.insert(entry.first);
  for (const auto& entry : state.links) names.insert(entry.first);
  return names;
}

Lines Document(int keys, std::u16string_view value) {
  Lines lines{u"[Marks]"};
  for (int i = 0; i < keys; ++i) lines.push_back(u"k" + AsciiToUtf16(std::to_string(i)) + u"=" + std::u16string(value));
  lines.emplace_back();
  return lines;
}

Lines Loaded(const std::u16string& path) {
  IniFile ini;
  ini.LoadFromFile(path);
  Lines lines;
  ini.GetStrings(lines);
  return lines;
}

void Save(const std::u16string& path, const Lines& lines) {
  IniFile ini;
  ini.SetStrings(lines);
  ini.SaveToFile(path);
  ASSERT_EQ(ini.last_load_save_error_, 0u);
}

// How the mark file is reached: itself, through a link of ours to a file in
// another folder, or as one of two hard links (written in place).
enum class Layout { kPlain, kLink, kHardLink };

struct CrashCase {
  const char* name;
  Layout layout;
  int old_keys;
  int new_keys;
  std::vector<Step> steps;  // what the save goes through
};

// Lays out the mark file "m.ini" with `lines`; false where the system
// cannot make that layout.
bool LayOut(const fs::path& root, Layout layout, const Lines& lines) {
  std::error_code error;
  switch (layout) {
    case Layout::kPlain:
      Save(testing::ToLibraryPath(root / "m.ini"), lines);
      return true;
    case Layout::kLink:
      fs::create_directories(root / "real");
      Save(testing::ToLibraryPath(root / "real" / "m.ini"), lines);
      fs::create_symlink(fs::path("real") / "m.ini", root / "m.ini", error);
      return !error;
    case Layout::kHardLink:
      Save(testing::ToLibraryPath(root / "m.ini"), lines);
      fs::create_hard_link(root / "m.ini", root / "other.ini", error);
      return !error;
  }
  return false;
}

// Stops a save after each of its steps: the state the folder was in then is
// what a process ended there leaves. Opened again from that state (leftovers
// recovered as a change does), the file holds the old or the new document,
// and the next save leaves nothing but the file.
TEST(MarkSaveCrashTest, EveryStepLeavesTheOldOrTheNewDocumentWhole) {
  const std::vector<Step> kReplaced{Step::kCreate, Step::kReserve, Step::kWrite,
                                    Step::kSync,   Step::kRename,  Step::kFolderSync};
  const CrashCase cases[] = {
      {"plain, growing", Layout::kPlain, 40, 60, kReplaced},
      {"plain, shrinking", Layout::kPlain, 60, 40, kReplaced},
      {"behind a link", Layout::kLink, 40, 60, kReplaced},
      {"in place, growing", Layout::kHardLink, 40, 60, {Step::kReserve, Step::kInPlaceWrite, Step::kSync}},
      {"in place, shrinking", Layout::kHardLink, 60, 40, {Step::kInPlaceWrite, Step::kSync, Step::kLengthChange}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Lines old_lines = Document(c.old_keys, u"old");
    const Lines new_lines = Document(c.new_keys, u"new");
    if (!LayOut(dir.path(), c.layout, old_lines)) {
      std::cout << "skipped, no such link here: " << c.name << "\n";
      continue;
    }
    const std::set<std::string> names = Names(Snapshot(dir.path()));
    std::vector<std::pair<Step, FolderState>> stops;
    {
      testing::ScopedFakeOs fake;
      fake.save_step_hook = [&](Step step) { stops.emplace_back(step, Snapshot(dir.path())); };
      Save(dir.File("m.ini"), new_lines);
    }
    std::vector<Step> steps;
    for (const auto& stop : stops) steps.push_back(stop.first);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(Loaded(dir.File("m.ini")), new_lines);

    for (const auto& [step, state] : stops) {
      SCOPED_TRACE("stopped after step " + std::to_string(static_cast<int>(step)));
      TempDir again;
      Restore(state, again.path());
      std::u16string path = again.File("m.ini");
      RecoverInterruptedSaves(path);
      Lines found = Loaded(path);
      EXPECT_TRUE(found == old_lines || found == new_lines) << found.size() << " lines";
      Save(path, Document(5, u"next"));
      EXPECT_EQ(Names(Snapshot(again.path())), names);
    }
  }
}

// A save that a kill stopped before the copy took the file's name, where the
// file itself is gone (as saves that deleted before renaming left it): the
// whole copy takes the file's place, a copy cut short is removed.
TEST(MarkSaveCrashTest, MissingFileComesBackFromItsWholeCopy) {
  TempDir dir;
  const Lines lines = Document(20, u"v");
  std::vector<std::pair<Step, FolderState>> stops;
  {
    testing::ScopedFakeOs fake;
    fake.save_step_hook = [&](Step step) { stops.emplace_back(step, Snapshot(dir.path())); };
    Save(dir.File("m.ini"), lines);
  }
  for (const auto& [step, state] : stops) {
    if (step != Step::kReserve && step != Step::kSync) continue;
    SCOPED_TRACE(static_cast<int>(step));
    TempDir again;
    FolderState without_file = state;
    without_file.files.erase("m.ini");
    Restore(without_file, again.path());
    RecoverInterruptedSaves(again.File("m.ini"));
    if (step == Step::kSync) {
      EXPECT_EQ(Loaded(again.File("m.ini")), lines);
      EXPECT_EQ(Names(Snapshot(again.path())), std::set<std::string>{"m.ini"});
    } else {
      EXPECT_FALSE(fs::exists(again.path() / "m.ini"));  // reserved but not written: not whole
      EXPECT_TRUE(Names(Snapshot(again.path())).empty());
    }
  }
}

// ---- Kill loops ---------------------------------------------------------------

fs::path MarkWriter() {
  fs::path program = testing::TestProgramFolder() / "zvxpp_mark_writer";
  if (!fs::exists(program)) program += ".exe";
  return program;
}

// The "Marks" keys a file holds; none when it is missing or unreadable.
std::set<std::u16string> MarkKeys(const std::u16string& path) {
  IniFile ini;
  ini.LoadFromFile(path);
  std::vector<std::u16string> keys;
  ini.ReadSection(u"Marks", keys);
  return {keys.begin(), keys.end()};
}

size_t CountTempFiles(const fs::path& root) {
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".tmp") ++count;
  }
  return count;
}

// Writers killed at random moments while they save: no mark written before
// is ever lost, the file is never emptied, and the next save that runs to
// its end leaves no temporary file nor anything else. Over a plain file and one behind an
// administrator's link to a file in another folder.
TEST(MarkSaveKillTest, KilledWritersNeverLoseEarlierMarks) {
  constexpr int kKills = 12;
  constexpr int kEarlierKeys = 300;
  fs::path program = MarkWriter();
  ASSERT_TRUE(fs::exists(program)) << program;
  std::mt19937 random(20);
  for (Layout layout : {Layout::kPlain, Layout::kLink}) {
    SCOPED_TRACE(layout == Layout::kPlain ? "plain" : "behind a link");
    TempDir dir;
    Lines earlier{u"[Marks]"};
    for (int i = 0; i < kEarlierKeys; ++i) earlier.push_back(u"earlier" + AsciiToUtf16(std::to_string(i)) + u"=1");
    if (!LayOut(dir.path() / "marks", layout, earlier)) {
      std::cout << "skipped, no links here\n";
      continue;
    }
    const std::set<std::string> names = Names(Snapshot(dir.path()));
    TempDir start_dir;
    fs::path start = start_dir.path() / "start";
    WriteFileBytes(start, {});
    std::u16string path = testing::ToLibraryPath(dir.path() / "marks" / "m.ini");
    std::set<std::u16string> kept = MarkKeys(path);
    ASSERT_EQ(kept.size(), static_cast<size_t>(kEarlierKeys));
    std::uniform_int_distribution<int> pause_ms(0, 60);
    for (int round = 0; round < kKills; ++round) {
      testing::ChildProcess writer(program, {Utf16ToUtf8(path), "r" + std::to_string(round), "100000", start.string()});
      ASSERT_TRUE(writer.started());
      // Killed once it is saving: after its first mark, at a random moment.
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (MarkKeys(path).size() <= kept.size() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
      writer.Kill();
      std::set<std::u16string> now = MarkKeys(path);
      ASSERT_TRUE(std::includes(now.begin(), now.end(), kept.begin(), kept.end()))
          << "round " << round << ": " << now.size() << " keys, " << kept.size() << " before";
      kept = std::move(now);
    }
    testing::ChildProcess last(program, {Utf16ToUtf8(path), "last", "1", start.string()});
    EXPECT_EQ(last.Wait(), 0);
    EXPECT_TRUE(MarkKeys(path).contains(u"last_1"));
    EXPECT_EQ(CountTempFiles(dir.path()), 0u);
    EXPECT_EQ(Names(Snapshot(dir.path())), names);  // nothing else either (no lock file)
  }
}

}  // namespace
}  // namespace zvxpp
