/*
 * Redirects every file path the engines name into one sandbox folder, and serves the registry
 * either read-only from this machine or emulated from a file in that folder. SandboxPath does the
 * mapping. Sandbox::Files wraps the current file service and passes each call on with its path
 * mapped; reads of the configuration inputs go to where the file lies, and so do reads of any file
 * the sandbox lacks when real reads are on. RunMachine picks or makes the folder, builds a Sandbox
 * and a HostOs over it, and installs them together as one override for its lifetime.
 */
#include "upt_sandbox.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "upt_explain.h"

namespace upt {

namespace fs = std::filesystem;
namespace os = zvxpp::os;

namespace {

// Only separators are changed, so a doubled slash or a trailing slash survives into the generic
// form.
std::u16string Generic(std::u16string_view path) {
  std::u16string text(path);
  std::replace(text.begin(), text.end(), u'\\', u'/');
  return text;
}

// Case folding covers ASCII only: any character outside A to Z, non-ASCII letters included,
// compares as it stands.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The sizes are compared first, so std::equal never reads past the end of b.
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// True when `path` is `folder` or lies below it (both generic).
bool Inside(std::u16string_view path, std::u16string_view folder) {
  // The leading part is compared without case, then the match must end at a separator. With folder
  // "D:/sb", both "D:/SB/x" and "D:/sb" are inside, but "D:/sbx" is not, because the character
  // after the prefix is 'x'.
  if (folder.empty() || path.size() < folder.size() || !SameText(path.substr(0, folder.size()), folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == u'/';
}

// A path segment as a file name every system can hold.
std::u16string SafeSegment(std::u16string_view segment) {
  std::u16string out(segment);
  for (char16_t& c : out) {
    // Each control character and each of the seven reserved characters becomes one '_', so the
    // length is unchanged.
    if (c < 0x20 || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos) c = u'_';
  }
  // The segment must not be empty; SandboxPath drops empty segments before it calls here.
  if (out.back() == u'.' || out.back() == u' ') out += u'_';  // Windows drops them
  return out;
}

std::u16string WindowsForm(const fs::path& path) {
  // Made absolute and normalized, so "." and ".." parts are gone, then switched to backslashes.
  // Trailing separators are trimmed below, but a lone one is kept.
  std::u16string text = fs::absolute(path).lexically_normal().generic_u16string();
  std::replace(text.begin(), text.end(), u'/', u'\\');
  while (text.size() > 1 && text.back() == u'\\') text.pop_back();
  return text;
}

}  // namespace

std::u16string SandboxPath(std::u16string_view root, std::u16string_view path) {
  // The path is tested in generic form, but a path already inside the root is returned exactly as
  // given, separators included.
  const std::u16string generic = Generic(path);
  std::u16string root_generic = Generic(root);
  while (root_generic.size() > 1 && root_generic.back() == u'/') root_generic.pop_back();
  // The root's trailing slashes were trimmed just above, so a root of "D:\sb\" still holds
  // "D:\sb\x".
  if (Inside(generic, root_generic)) return std::u16string(path);

  std::u16string_view rest = generic;
  std::u16string head;
  const auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  // The first match picks the top folder: a drive letter, then a leading double slash, then a
  // single slash, else a relative path. For "\\server\share" the slashes stay in rest and drop out
  // below as empty segments.
  if (rest.size() >= 2 && letter(rest[0]) && rest[1] == u':') {
    // Clearing bit 0x20 uppercases an ASCII letter, so "c:" and "C:" share the folder "C".
    head = std::u16string(1, static_cast<char16_t>(rest[0] & ~0x20));
    rest.remove_prefix(2);
  } else if (rest.starts_with(u"//")) {
    head = u"UNC";
  } else if (rest.starts_with(u"/")) {
    head = u"ROOT";
  } else {
    head = u"CWD";
  }
  std::vector<std::u16string> segments;
  while (!rest.empty()) {
    const size_t slash = rest.find(u'/');
    const std::u16string_view segment = rest.substr(0, slash);
    rest.remove_prefix(slash == std::u16string_view::npos ? rest.size() : slash + 1);
    // Empty segments, from doubled or leading slashes, and "." segments add nothing.
    if (segment.empty() || segment == u".") continue;
    if (segment == u"..") {
      // ".." pops only segments already collected, so it cannot climb above the head folder:
      // "C:\..\..\x" maps to "<root>\C\x".
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(SafeSegment(segment));
  }
  // The result is built on root as given, with its trailing separators trimmed. For example, root
  // "D:\sb" and path "C:\a\..\b" give "D:\sb\C\b".
  std::u16string out(root);
  while (out.size() > 1 && (out.back() == u'\\' || out.back() == u'/')) out.pop_back();
  out += u'\\' + head;
  for (const std::u16string& segment : segments) out += u'\\' + segment;
  return out;
}

// ---- files ------------------------------------------------------------------------

class Sandbox::Files final : public os::FilesWrapper {
 public:
  // Each input is stored in two generic forms, as given and as absolute and normalized, so a read
  // that names it either way matches in IsInput.
  Files(os::FileService& target, const fs::path& root, const std::vector<fs::path>& inputs, bool real_reads)
      : FilesWrapper(target), root_(WindowsForm(root)), real_reads_(real_reads) {
    for (const fs::path& input : inputs) {
      inputs_.push_back(Generic(input.u16string()));
      inputs_.push_back(Generic(WindowsForm(input)));
    }
  }

  // Existence and attribute queries go through ReadPath, so they see the inputs and, with real
  // reads, this machine's files. DirectoryExists uses Map alone, so a folder exists only if the
  // sandbox holds it.
  bool FileExists(const std::u16string& path) override { return target().FileExists(ReadPath(path)); }
  bool DirectoryExists(const std::u16string& path) override { return target().DirectoryExists(Map(path)); }
  // The folders a mapping adds ("CWD", "UNC\server") have no counterpart the
  // caller would make first: they are made along with the folder.
  os::Status MakeDirectory(const std::u16string& path) override {
    const std::u16string mapped = Map(path);
    // The scan starts one past the root's length, so separators inside the root are skipped. For
    // root "D:\sb" and mapped "D:\sb\CWD\out\x", it makes "D:\sb\CWD" and then "D:\sb\CWD\out"
    // where missing; their results go unchecked.
    for (size_t at = mapped.find(u'\\', root_.size() + 1); at != std::u16string::npos;
         at = mapped.find(u'\\', at + 1)) {
      const std::u16string parent = mapped.substr(0, at);
      if (!target().DirectoryExists(parent)) target().MakeDirectory(parent);
    }
    return target().MakeDirectory(mapped);
  }
  os::Result<std::vector<uint8_t>> ReadWholeFile(const std::u16string& path) override {
    return target().ReadWholeFile(ReadPath(path));
  }
  bool CreateEmptyFile(const std::u16string& path) override { return target().CreateEmptyFile(Map(path)); }
  std::unique_ptr<os::WritableFile> OpenForAppend(const std::u16string& path) override {
    return target().OpenForAppend(Map(path));
  }
  bool RemoveFile(const std::u16string& path) override { return target().RemoveFile(Map(path)); }
  bool RenameFile(const std::u16string& from, const std::u16string& to) override {
    return target().RenameFile(Map(from), Map(to));
  }
  bool CopyWholeFile(const std::u16string& from, const std::u16string& to) override {
    // The source of a copy is looked up like any read, while the destination always lands in the
    // sandbox.
    return target().CopyWholeFile(ReadPath(from), Map(to));
  }
  os::Status WriteWholeFile(const std::u16string& path, std::span<const uint8_t> bytes, os::WriteMode mode) override {
    return target().WriteWholeFile(Map(path), bytes, mode);
  }
  os::Status ReplaceExistingFile(const std::u16string& from, const std::u16string& to) override {
    const std::u16string into = Map(to);
    // A file read from the machine has no copy in the sandbox to replace yet.
    if (real_reads_ && target().FileAttributes(into) == os::kInvalidFileAttributes) {
      return target().RenameFile(Map(from), into) ? os::Status() : os::Status(os::kErrorAccessDenied);
    }
    return target().ReplaceExistingFile(Map(from), into);
  }
  uint32_t FileAttributes(const std::u16string& path) override { return target().FileAttributes(ReadPath(path)); }
  bool ChangeFileAttributes(const std::u16string& path, uint32_t attributes) override {
    return target().ChangeFileAttributes(Map(path), attributes);
  }
  std::unique_ptr<os::FileLock> AcquireFileLock(const std::u16string& path, uint32_t timeout_ms) override {
    return target().AcquireFileLock(Map(path), timeout_ms);
  }
  os::Status SaveWholeFile(const std::u16string& path, std::span<const uint8_t> bytes) override {
    return target().SaveWholeFile(Map(path), bytes);
  }
  // Leftovers lie beside the sandbox's copy; the caller gets them beside the
  // path it named, so that what it does with them is mapped again.
  std::vector<std::u16string> SaveLeftovers(const std::u16string& path) override {
    std::vector<std::u16string> leftovers = target().SaveLeftovers(Map(path));
    const size_t folder_end = path.find_last_of(u"\\/");
    const std::u16string folder = folder_end == std::u16string::npos ? u"" : path.substr(0, folder_end + 1);
    for (std::u16string& leftover : leftovers) {
      // Only each leftover's file name is kept, prefixed with the caller's folder and separator.
      // For a caller path of "C:\cfg\a.ini", "<root>\C\cfg\x" becomes "C:\cfg\x". A caller path
      // with no separator gets bare names.
      leftover = folder + leftover.substr(leftover.find_last_of(u"\\/") + 1);
    }
    return leftovers;
  }

 private:
  std::u16string Map(const std::u16string& path) const { return SandboxPath(root_, path); }

  bool IsInput(const std::u16string& path) const {
    const std::u16string generic = Generic(path);
    // The match is exact and case-sensitive; only the separators are normalized.
    return std::any_of(inputs_.begin(), inputs_.end(), [&](const std::u16string& input) { return input == generic; });
  }

  // Where a read looks: an input where it lies; otherwise the sandbox's copy,
  // or with real reads the machine's file when the sandbox holds none.
  std::u16string ReadPath(const std::u16string& path) {
    if (IsInput(path)) return path;
    std::u16string mapped = Map(path);
    // The read falls back to the unmapped path only when all three hold: real reads are on, Map
    // changed the path (it did not already lie inside the sandbox), and the sandbox copy reports
    // invalid attributes.
    if (!real_reads_ || mapped == path || target().FileAttributes(mapped) != os::kInvalidFileAttributes) return mapped;
    return path;
  }

  // Kept in Windows form with no trailing separator, the form SandboxPath takes as its root.
  std::u16string root_;
  bool real_reads_;
  std::vector<std::u16string> inputs_;
};

// ---- the registry ---------------------------------------------------------------------

// The machine's registry for reading; every change is refused as by a
// system that denies it.
class Sandbox::ReadOnlyRegistry final : public os::RegistryService {
 public:
  explicit ReadOnlyRegistry(os::RegistryService& target) : target_(target) {}

  uint32_t OpenRegKey(os::RegKey key, const std::u16string& sub_key, uint32_t access, os::RegKey* result) override {
    return target_.OpenRegKey(key, sub_key, ReadAccess(access), result);
  }
  uint32_t CreateRegKey(os::RegKey key, const std::u16string& sub_key, uint32_t access, os::RegKey* result) override {
    // An existing key opens for reading; none is created.
    return target_.OpenRegKey(key, sub_key, ReadAccess(access), result);
  }
  uint32_t CloseRegKey(os::RegKey key) override { return target_.CloseRegKey(key); }
  // Nothing is ever written, so a flush has nothing to do and reports success.
  uint32_t FlushRegKey(os::RegKey) override { return os::kErrorSuccess; }
  uint32_t QueryRegValueInfo(os::RegKey key, const std::u16string& name, uint32_t* type, uint32_t* size) override {
    return target_.QueryRegValueInfo(key, name, type, size);
  }
  uint32_t QueryRegValue(os::RegKey key, const std::u16string& name, uint32_t capacity, os::RegValue* value) override {
    return target_.QueryRegValue(key, name, capacity, value);
  }
  // Every write and delete fails with access denied, which a caller handles as an ordinary
  // refusal.
  uint32_t SetRegValue(os::RegKey, const std::u16string&, uint32_t, std::span<const uint8_t>) override {
    return os::kErrorAccessDenied;
  }
  uint32_t DeleteRegValue(os::RegKey, const std::u16string&) override { return os::kErrorAccessDenied; }
  uint32_t DeleteRegKey(os::RegKey, const std::u16string&, uint32_t, bool) override { return os::kErrorAccessDenied; }
  uint32_t EnumRegKey(os::RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) override {
    return target_.EnumRegKey(key, index, capacity, name);
  }
  uint32_t EnumRegValue(os::RegKey key, uint32_t index, uint32_t capacity, std::u16string* name) override {
    return target_.EnumRegValue(key, index, capacity, name);
  }
  uint32_t QueryRegKeyInfo(os::RegKey key, os::RegKeyInfo* info) override { return target_.QueryRegKeyInfo(key, info); }
  // Connecting to a remote registry is refused, so only this machine's registry is read.
  uint32_t ConnectRegistry(const std::u16string&, os::RegKey, os::RegKey*) override { return os::kErrorAccessDenied; }
  // Hive loading, restoring, replacing and saving all report a missing privilege instead.
  uint32_t LoadRegHive(os::RegKey, const std::u16string&, const std::u16string&) override {
    return os::kErrorPrivilegeNotHeld;
  }
  uint32_t UnloadRegHive(os::RegKey, const std::u16string&) override { return os::kErrorPrivilegeNotHeld; }
  uint32_t RestoreRegKey(os::RegKey, const std::u16string&, uint32_t) override { return os::kErrorPrivilegeNotHeld; }
  uint32_t ReplaceRegKey(os::RegKey, const std::u16string&, const std::u16string&, const std::u16string&) override {
    return os::kErrorPrivilegeNotHeld;
  }
  uint32_t SaveRegKey(os::RegKey, const std::u16string&) override { return os::kErrorPrivilegeNotHeld; }

 private:
  // Only the rights that read, in the view asked for.
  static uint32_t ReadAccess(uint32_t access) { return os::kKeyRead | (access & os::kKeyWow64Views); }

  // Only a reference is kept, so the target must outlive this wrapper.
  os::RegistryService& target_;
};

// ---- the sandbox ----------------------------------------------------------------------

namespace {

// Reads the sandbox's registry file whole. A missing or unreadable file yields null, and that null
// is handed to the emulated registry as it is.
std::shared_ptr<const os::RegistryTree> SandboxRegistryTree(const fs::path& root) {
  std::ifstream in(root / kSandboxRegistryFile, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return os::RegistryTree::Parse(bytes);
}

}  // namespace

// Members are initialized in declaration order, so root_ is already absolute and normalized when
// files_ receives it.
Sandbox::Sandbox(const os::Services& target, const fs::path& root, const std::vector<fs::path>& inputs, bool real_reads)
    : root_(fs::absolute(root).lexically_normal()),
      real_reads_(real_reads),
      files_(std::make_unique<Files>(*target.files, root_, inputs, real_reads)) {
  // With real reads, the machine's registry is wrapped read-only. Otherwise the registry is
  // emulated from the sandbox's file, which is read once here; the lambda's shared_ptr keeps that
  // tree alive as long as the registry.
  if (real_reads) {
    registry_ = std::make_unique<ReadOnlyRegistry>(*target.registry);
  } else {
    std::shared_ptr<const os::RegistryTree> tree = SandboxRegistryTree(root_);
    registry_ = std::make_unique<os::EmulatedRegistry>([tree] { return tree; });
  }
}

Sandbox::~Sandbox() = default;

// Only files and registry are filled in here; RunMachine adds the system and process services
// before installing them.
os::Services Sandbox::services() { return {.files = files_.get(), .registry = registry_.get()}; }

// ---- the machine of a run ----------------------------------------------------------------

RunMachine::RunMachine(const os::Services& target, const SandboxSetup& setup, const fs::path& config, int64_t day) {
  std::error_code ec;
  // A scratch folder is used when no marks folder is named or when a copy is asked for. In the
  // copy case the named folder must already exist, since it is the copy's source.
  if (setup.marks.empty() || setup.copy_marks) {
    if (!setup.marks.empty() && !fs::is_directory(setup.marks, ec)) throw RunInputError("--marks names no folder");
    folder_ = MakeScratchFolder();
    scratch_ = true;
    if (!setup.marks.empty()) {
      // The marks are copied recursively into the scratch folder. On failure the partly filled
      // scratch folder is removed before the throw, so nothing is left behind.
      fs::copy(setup.marks, folder_, fs::copy_options::recursive, ec);
      if (ec) {
        fs::remove_all(folder_, ec);
        throw RunInputError("cannot copy the marks: " + ec.message());
      }
      copied_from_ = setup.marks;
    }
  } else {
    // Otherwise the named folder itself is used: it is made when missing and kept afterwards.
    folder_ = setup.marks;
    fs::create_directories(folder_, ec);
    if (!fs::is_directory(folder_, ec)) throw RunInputError("--marks names no folder and none can be made there");
  }
  // Made absolute and normalized once, so Sandbox, HostOs and Line all see the same path.
  folder_ = fs::absolute(folder_).lexically_normal();
  // The configuration is the only input, so it is read where it lies, even outside the folder.
  sandbox_ = std::make_unique<Sandbox>(target, folder_, std::vector<fs::path>{config}, setup.real_reads);
  host_os_ = std::make_unique<HostOs>(target, folder_, day, !setup.real_reads);
  os::Services services = sandbox_->services();
  services.system = host_os_.get();
  services.process = host_os_.get();
  // Installed last, once every service it points to exists; the override lasts as long as
  // installed_.
  installed_ = std::make_unique<os::ScopedOverride>(services);
}

RunMachine::~RunMachine() {
  // The override is lifted first, while the Sandbox and HostOs it points to still exist, and
  // before a scratch folder is removed. Errors from remove_all are ignored.
  installed_.reset();
  if (scratch_) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

std::string RunMachine::Line() const {
  // For a copied scratch folder this gives, for example, "sandbox: D:\tmp\x, a copy of marks
  // (removed afterwards)".
  std::string line = "sandbox: " + folder_.string();
  if (!copied_from_.empty()) line += ", a copy of " + copied_from_;
  line += scratch_ ? " (removed afterwards)" : " (kept)";
  if (sandbox_->real_reads()) line += "; this machine's marks read where the sandbox has none, never written";
  return line;
}

}  // namespace upt
