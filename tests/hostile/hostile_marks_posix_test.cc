// Mark files in a folder that another local user can write to, as a host
// running as root meets them: links and hard links that user planted, the
// lock held by that user, a disk that is full. Another user is uid 65534,
// taken on by a child process; the tests skip when not run as root.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/utf.h"
#include "container/condition.h"
#include "engine/records/records.h"
#include "engine/pm_engine.h"
#include "engine/value_locations.h"
#include "platform/ini_file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace zvxpp {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

constexpr uid_t kOtherUser = 65534;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Runs `act` in a child process as the other user; its answer is the
// child's exit code (0: done).
int AsOtherUser(const std::function<bool()>& act) {
  pid_t pid = ::fork();
  if (pid == 0) {
    bool done = ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0 && act();
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A root host and a folder every user may write to, as /tmp is (sticky).
class HostileMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(Shared());
    fs::permissions(Shared(), fs::perms::all | fs::perms::sticky_bit);
    ctx_.engine = &engine_;
    ctx_.kind = EngineKind::kPm;
  }

  fs::path Shared() const { return dir_.path() / "shared"; }
  std::u16string SharedFile(const std::string& name) const { return testing::ToLibraryPath(Shared() / name); }
  std::vector<std::u16string> Lines() const { return log_.Lines(); }
  std::vector<std::string> SharedEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Shared())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::LogCapture log_;
  testing::TempDir dir_;
  PmEngine engine_;
  RuleContext ctx_;
};

// A link at the mark file's name is followed only when its owner is the
// host's user or owns the file it names; a dangling one never is.
TEST_F(HostileMarksTest, LinksAnotherUserPlantedAreNotFollowed) {
  const auto precious = Bytes("root:x:0:0\nnot an ini file\n");
  fs::create_directory(dir_.path() / "root");
  WriteFileBytes(dir_.path() / "root" / "precious", precious);
  WriteFileBytes(Shared() / "own.ini", {});
  ASSERT_EQ(::chown((Shared() / "own.ini").c_str(), kOtherUser, kOtherUser), 0);
  struct Case {
    const char* link;
    fs::path target;
    bool followed;
  } cases[] = {
      {"to_root.ini", dir_.path() / "root" / "precious", false},
      {"dangling.ini", dir_.path() / "root" / "created.ini", false},
      {"to_own.ini", Shared() / "own.ini", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    fs::path link = Shared() / c.link;
    ASSERT_EQ(AsOtherUser([&] { return ::symlink(c.target.c_str(), link.c_str()) == 0; }), 0);
    std::u16string path = SharedFile(c.link);
    EXPECT_EQ(WriteMarkValue(ctx_, path, u"S", u"k", u"1"), c.followed);
    EXPECT_TRUE(fs::is_symlink(link));
    if (c.followed) {
      EXPECT_EQ(ReadIniString(testing::ToLibraryPath(c.target), u"S", u"k"), u"1");
      struct stat st {};
      ASSERT_EQ(::stat(c.target.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kOtherUser);  // the file stays the other user's
    } else {
      EXPECT_EQ(Lines().back(), u"[(PM)ZVXPP.dll] --- Error[Save] save " + path + u": error 1921");
    }
  }
  EXPECT_EQ(ReadFileBytes(dir_.path() / "root" / "precious"), precious);
  EXPECT_FALSE(fs::exists(dir_.path() / "root" / "created.ini"));
}

// A file of another user with a second name is neither replaced (that
// would cut the name) nor written through.
TEST_F(HostileMarksTest, HardLinkOfAnotherUserIsRefused) {
  const auto original = Bytes("\xFF\xFE[\0S\0]\0\r\0\n\0");
  fs::path file = Shared() / "h.ini";
  ASSERT_EQ(AsOtherUser([&] {
              WriteFileBytes(file, original);
              return ::link(file.c_str(), (Shared() / "h2.ini").c_str()) == 0;
            }),
            0);
  EXPECT_FALSE(WriteMarkValue(ctx_, SharedFile("h.ini"), u"S", u"k", u"1"));
  EXPECT_EQ(ReadFileBytes(file), original);
  EXPECT_EQ(Lines().back(), u"[(PM)ZVXPP.dll] --- Error[Save] save " + SharedFile("h.ini") + u": error 5");
}

// Another user holds the lock of the folder: one call with three entries
// waits for at most the call's bound, writes nothing unlocked and leaves no
// file of its own; once the lock is free the same call writes.
TEST_F(HostileMarksTest, HeldLockBoundsTheWholeCallAndNothingIsWrittenUnlocked) {
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    int fd = -1;
    bool held = ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                (fd = ::open(Shared().c_str(), O_RDONLY | O_DIRECTORY)) >= 0 && ::flock(fd, LOCK_EX) == 0;
    char byte = held ? 1 : 0;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1) << "the other user could not take the lock";

  Condition need;
  for (const char* name : {"a.ini", "b.ini", "c.ini"}) {
    auto block = std::make_unique<Block>();
    block->ToBytes(SharedFile(name) + u";S;k", 0);
    need.ShowWList().push_back(std::move(block));
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WriteShowW(ctx_, &need, 1));
  auto waited = std::chrono::steady_clock::now() - start;
  // One bound for the call, not one per entry (three would be 6 s).
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
  EXPECT_TRUE(SharedEntries().empty());
  EXPECT_EQ(Lines().back(), u"[(PM)ZVXPP.dll] --- Error[Lock] " + SharedFile("c.ini"));

  (void)!::write(release[1], &byte, 1);
  ::waitpid(holder, nullptr, 0);
  RuleContext next = ctx_;
  next.mark_lock_deadline.reset();
  EXPECT_TRUE(WriteShowW(next, &need, 1));
  EXPECT_EQ(SharedEntries(), (std::vector<std::string>{"a.ini", "b.ini", "c.ini"}));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// A disk that is full: a save answers false and the file keeps every key,
// replaced or written in place (hard-linked). Run in a child with its own
// small file system.
TEST_F(HostileMarksTest, FullDiskLeavesEveryKey) {
  fs::path mount = dir_.path() / "small";
  fs::create_directory(mount);
  pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k") != 0) {
      ::_exit(77);
    }
    int failures = 0;
    for (bool hard_linked : {false, true}) {
      std::u16string path = testing::ToLibraryPath(mount / (hard_linked ? "linked.ini" : "plain.ini"));
      {
        IniFile ini(path);
        // The new key comes first: a cut file would lose the last ones.
        ini.WriteString(u"New", u"x", u"1");
        for (int i = 0; i < 2000; ++i) ini.WriteString(u"Marks", u"k" + AsciiToUtf16(std::to_string(i)), u"1");
        ini.DeleteKey(u"New", u"x");
        ini.UpdateFile();
        if (ini.last_load_save_error_ != 0) ::_exit(78);
      }
      if (hard_linked) fs::create_hard_link(mount / "linked.ini", mount / "other.ini");
      {
        std::vector<char> block(4096, 'x');
        FILE* fill = std::fopen((mount / ("fill" + std::to_string(hard_linked))).c_str(), "wb");
        while (fill != nullptr && std::fwrite(block.data(), 1, block.size(), fill) == block.size() &&
               std::fflush(fill) == 0) {
        }
        if (fill != nullptr) std::fclose(fill);
      }
      IniFile ini(path);
      ini.WriteString(u"New", std::u16string(3000, u'n'), u"1");
      ini.UpdateFile();
      if (ini.last_load_save_error_ == 0) {
        std::fprintf(stderr, "%s: the save answered success\n", hard_linked ? "in place" : "replaced");
        ++failures;
      }
      IniFile after;
      after.LoadFromFile(path);
      std::vector<std::u16string> keys;
      after.ReadSection(u"Marks", keys);
      std::vector<std::u16string> added;
      after.ReadSection(u"New", added);
      if (keys.size() != 2000 || !added.empty()) {
        std::fprintf(stderr, "%s: %zu keys kept\n", hard_linked ? "in place" : "replaced", keys.size());
        ++failures;
      }
      fs::remove(mount / ("fill" + std::to_string(hard_linked)));
      for (const auto& entry : fs::directory_iterator(mount)) {
        if (entry.path().extension() == ".tmp") {
          std::fprintf(stderr, "left %s\n", entry.path().c_str());
          ++failures;
        }
      }
    }
    ::_exit(failures);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a small file system here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that did not keep the file whole (78: setting up failed)";
}

}  // namespace
}  // namespace zvxpp
