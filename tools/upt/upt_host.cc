/*
 * Supplies the host side of a run: it parses host.json into optional fields, and it provides a
 * system wrapper that fixes the date and can redirect environment and shell-folder lookups into
 * the marks folder. It also holds the table of engine slots, and HostRun, which loads the
 * configuration into both library engines and reads back what each slot chose. HostRun turns the
 * host fields into description lines before loading, and its destructor unloads both engines.
 * ReadMarkValues reads the INI-style files in a marks folder back as sorted file, section, key and
 * value entries.
 */
#include "upt_host.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/utf.h"
#include "engine/hd_engine.h"
#include "engine/pm_engine.h"
#include "interface/families.h"
#include "upt_bytes.h"
#include "upt_sandbox.h"
#include "zvxpp/zvxpp.h"

namespace upt {

namespace fs = std::filesystem;
using zvxpp::EngineKind;
using zvxpp::TraceSlot;

// ---- host.json -----------------------------------------------------------------

HostJson ParseHostJson(const std::string& text) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    std::string message = e.what();
    // Keeps only the text after the first "] " when the message has the library's bracketed
    // exception prefix; any other message is kept whole.
    if (const size_t end = message.find("] "); message.starts_with("[json.exception") && end != std::string::npos) {
      message.erase(0, end + 2);
    }
    throw RunInputError("JSON syntax error: " + message);
  }
  if (!root.is_object()) throw RunInputError("$: the host description must be a JSON object");
  HostJson host;
  for (const auto& [name, value] : root.items()) {
    const std::string where = "$." + name;
    // Each member name selects at most one target; members absent from the file leave their fields
    // empty.
    std::optional<int32_t>* number = name == "nPt"         ? &host.product_type
                                     : name == "nLicense"  ? &host.licence
                                     : name == "nTrialDay" ? &host.trial_days
                                     : name == "nUsr"      ? &host.user_kind
                                                           : nullptr;
    std::optional<std::u16string>* textual = name == "sInsur"     ? &host.insur
                                             : name == "sLan"     ? &host.language
                                             : name == "sVersion" ? &host.version
                                                                  : nullptr;
    if (number != nullptr) {
      if (!value.is_number_integer()) throw RunInputError(where + ": expected an integer");
      const int64_t n = value.get<int64_t>();
      // The value is range-checked as int64 before narrowing, so for example 3000000000 fails as
      // out of range instead of wrapping.
      if (n < INT32_MIN || n > INT32_MAX) throw RunInputError(where + ": " + std::to_string(n) + " is out of range");
      *number = static_cast<int32_t>(n);
    } else if (textual != nullptr) {
      if (!value.is_string()) throw RunInputError(where + ": expected a string");
      const std::string& utf8 = value.get_ref<const std::string&>();
      // An embedded NUL is refused before the conversion to UTF-16.
      if (utf8.find('\0') != std::string::npos) throw RunInputError(where + ": the text holds a NUL character");
      *textual = zvxpp::Utf8ToUtf16(utf8);
    } else {
      // Any other member name is an error, so a misspelled key fails instead of being ignored.
      throw RunInputError(where + ": unknown member (expected nPt, nLicense, nTrialDay, nUsr, sInsur, sLan, sVersion)");
    }
  }
  return host;
}

// ---- the system seam -----------------------------------------------------------------

namespace {

std::u16string WindowsForm(const fs::path& path) {
  // Example: /tmp/m/ becomes \tmp\m; trailing backslashes are stripped, but a one-character path
  // is kept.
  std::u16string text = fs::absolute(path).lexically_normal().generic_u16string();
  std::replace(text.begin(), text.end(), u'/', u'\\');
  while (text.size() > 1 && text.back() == u'\\') text.pop_back();
  return text;
}

// Names of the shell folders a configuration is likely to name; others are
// "CSIDL_<number>".
std::string ShellFolderName(int32_t csidl) {
  // Only the low byte picks the name, so bits above it are ignored; for example 0x1234 gives
  // CSIDL_52.
  switch (csidl & 0xFF) {
    case 0x05:
      return "Documents";
    case 0x1A:
      return "APPDATA";
    case 0x1C:
      return "LOCALAPPDATA";
    case 0x23:
      return "ProgramData";
    case 0x26:
      return "ProgramFiles";
    case 0x2A:
      return "ProgramFilesX86";
    default:
      return "CSIDL_" + std::to_string(csidl & 0xFF);
  }
}

// Characters of the environment variable names configurations use.
bool IsVariableName(std::u16string_view name) {
  // An empty name is never a variable, so %% is not expanded.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'(' ||
           c == u')' || c == u'-' || c == u'.';
  });
}

}  // namespace

// marks_dir is stored in Windows form so that Inside can join names with a backslash.
HostOs::HostOs(const zvxpp::os::Services& target, fs::path marks_dir, int64_t day, bool redirect_folders)
    : SystemWrapper(*target.system),
      ProcessWrapper(*target.process),
      marks_dir_(WindowsForm(marks_dir)),
      day_(day),
      redirect_folders_(redirect_folders) {}

zvxpp::os::LocalDateTime HostOs::LocalNow() {
  zvxpp::os::LocalDateTime now;
  // If the day has no ISO form, the date fields keep their defaults; the hour is always noon.
  const std::optional<std::string> iso = DayToIso(day_);
  if (iso) {
    now.year = std::stoi(iso->substr(0, 4));
    now.month = std::stoi(iso->substr(5, 2));
    now.day = std::stoi(iso->substr(8, 2));
  }
  now.hour = 12;
  return now;
}

std::u16string HostOs::Inside(std::u16string_view name) const { return marks_dir_ + u"\\" + std::u16string(name); }

std::u16string HostOs::ExpandEnvironment(const std::u16string& text) {
  // Without redirection, the wrapped system expands the text.
  if (!redirect_folders_) return SystemWrapper::ExpandEnvironment(text);
  std::u16string out;
  size_t at = 0;
  while (at < text.size()) {
    // Scans for %NAME% pairs, and an unmatched % copies the rest unchanged. Example: "%A B%C%"
    // gives "%A B" followed by Inside("C"), because the space keeps "A B" from being a name and
    // the second % then opens C.
    const size_t open = text.find(u'%', at);
    const size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string::npos) {
      out.append(text, at, std::u16string::npos);
      break;
    }
    out.append(text, at, open - at);
    const std::u16string_view name = std::u16string_view(text).substr(open + 1, close - open - 1);
    if (!IsVariableName(name)) {
      out += u'%';  // a lone percent sign; the next one may open a name
      at = open + 1;
      continue;
    }
    // Every valid name, known or not, becomes a path inside the marks folder.
    out += Inside(name);
    at = close + 1;
  }
  return out;
}

std::optional<std::u16string> HostOs::EnvironmentVariable(const std::u16string& name) {
  if (!redirect_folders_) return SystemWrapper::EnvironmentVariable(name);
  // Any non-empty name resolves, so the configuration sees every variable as set.
  if (name.empty()) return std::nullopt;
  return Inside(name);
}

std::u16string HostOs::ShellFolderPath(uintptr_t owner_window, int32_t csidl) {
  if (!redirect_folders_) return SystemWrapper::ShellFolderPath(owner_window, csidl);
  // When redirecting, the owner window is not used.
  return Inside(zvxpp::AsciiToUtf16(ShellFolderName(csidl)));
}

// ---- slots and host runs ------------------------------------------------------------

const SlotName kSlotNames[4] = {
    {EngineKind::kPm, TraceSlot::kPm, "pm", 2},
    {EngineKind::kHd, TraceSlot::kIcon, "icon", zvxpp::HdEngine::kIconType},
    {EngineKind::kHd, TraceSlot::kBanner, "banner", zvxpp::HdEngine::kBannerType},
    {EngineKind::kHd, TraceSlot::kNewBanner, "newbanner", zvxpp::HdEngine::kNewBannerType},
};

// An exact, case-sensitive match on the slot name; any other name answers nullptr.
const SlotName* FindSlot(std::string_view name) {
  for (const SlotName& slot : kSlotNames) {
    if (name == slot.name) return &slot;
  }
  return nullptr;
}

// Prints the three low bytes of the key, high to low, and drops the top byte. Example: 0x00040101
// gives "4/1/1".
std::string NodeKeyText(uint32_t key) {
  return std::to_string((key >> 16) & 0xFF) + "/" + std::to_string((key >> 8) & 0xFF) + "/" +
         std::to_string(key & 0xFF);
}

namespace {

std::u16string AddressText(const std::u16string& text) {
  // Renders the address of the string's buffer as decimal text, so the description line refers to
  // the HostRun member, which must stay unchanged while the library may read it.
  return zvxpp::AsciiToUtf16(std::to_string(reinterpret_cast<intptr_t>(text.c_str())));
}

template <class Node>
Choice ChoiceOf(const Node* node, const zvxpp::Condition* need) {
  Choice choice;
  // No node or no condition means nothing was offered.
  if (node == nullptr || need == nullptr) return choice;
  choice.offered = true;
  choice.node_key = zvxpp::MakeFlag(node->Pos(), node->Round(), node->Num());
  const auto& needs = node->DataNeeds();
  // The need index is found by pointer identity among the node's needs; if no need matches,
  // need_index keeps Choice's default.
  for (size_t i = 0; i < needs.size(); ++i) {
    if (needs[i].get() == need) choice.need_index = static_cast<int32_t>(i);
  }
  return choice;
}

}  // namespace

HostRun::HostRun(const fs::path& config, const HostJson& host) {
  auto number = [&](const char16_t* name, const std::optional<int32_t>& value) {
    // Only the fields that are present become lines, in the fixed order of the calls below.
    if (value) description_.lines.push_back(std::u16string(name) + u"=" + zvxpp::AsciiToUtf16(std::to_string(*value)));
  };
  auto text = [&](const char16_t* name, const std::optional<std::u16string>& value, std::u16string& owned) {
    if (!value) return;
    // The text is copied into a member first, so the address written next refers to storage this
    // HostRun owns.
    owned = *value;
    description_.lines.push_back(std::u16string(name) + u"=" + AddressText(owned));
  };
  number(u"nPt", host.product_type);
  number(u"nLicense", host.licence);
  number(u"nTrialDay", host.trial_days);
  number(u"nUsr", host.user_kind);
  text(u"sInsur", host.insur, insur_);
  text(u"sLan", host.language, lan_);
  text(u"sVersion", host.version, version_);

  // Unloads first so that a configuration left by an earlier load is not used.
  PM_UnLoad();
  HD_UnLoad();
  const std::u16string path = config.u16string();
  // If PM fails, HD is not attempted; either failure unloads both engines before throwing, so no
  // half-loaded state remains.
  if (!PM_LoadConfig(path.c_str(), &description_) || !HD_LoadConfig(path.c_str(), &description_)) {
    PM_UnLoad();
    HD_UnLoad();
    throw RunInputError("the library cannot load the configuration");
  }
}

// Because the constructor also unloads first, a second HostRun replaces the first one's
// configuration, and either destructor unloads both engines.
HostRun::~HostRun() {
  PM_UnLoad();
  HD_UnLoad();
}

zvxpp::PmEngine& HostRun::pm() { return *zvxpp::PmFamily().engine; }
zvxpp::HdEngine& HostRun::hd() { return *zvxpp::HdFamily().engine; }

void HostRun::SetTrace(zvxpp::TraceObserver* observer) {
  // The same observer goes to both engines; nullptr removes it.
  pm().trace_ = observer;
  hd().trace_ = observer;
}

Choice HostRun::Ask(const SlotName& slot) {
  switch (slot.slot) {
    case TraceSlot::kPm:
      // The library's show call makes the decision; the chosen node and condition are read from
      // the engine only after it answers true.
      if (!PM_IsShow()) return {};
      {
        Choice choice = ChoiceOf(pm().chosen_node_, pm().chosen_condition_);
        // The tip is asked only after the PM choice has been read.
        choice.tip = PM_IsShowTip() != 0;
        return choice;
      }
    case TraceSlot::kIcon:
      if (!HD_IsShowIcon()) return {};
      return ChoiceOf(hd().icon_node_, hd().icon_condition_);
    case TraceSlot::kBanner:
      if (!HD_IsShowBanner()) return {};
      return ChoiceOf(hd().banner_node_, hd().banner_condition_);
    case TraceSlot::kNewBanner:
      if (!HD_IsShowNewBanner()) return {};
      return ChoiceOf(hd().new_banner_node_, hd().new_banner_condition_);
  }
  return {};
}

// ---- mark files -----------------------------------------------------------------------

namespace {

std::string DecodeIni(const Bytes& bytes) {
  // A UTF-16LE BOM means the file is converted to UTF-8; a UTF-8 BOM is skipped, and anything else
  // is taken as bytes unchanged.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    return zvxpp::Utf16ToUtf8(zvxpp::Utf16LeToString(std::span<const uint8_t>(bytes).subspan(2)));
  }
  size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

}  // namespace

std::vector<MarkValue> ReadMarkValues(const fs::path& dir) {
  std::vector<MarkValue> values;
  std::error_code ec;
  // Iteration stops at the first filesystem error instead of throwing, keeping the values read so
  // far.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // .tmp files and, at the top level only, the sandbox registry file are left out; files that
    // cannot be read are skipped.
    if (!it->is_regular_file(ec) || it->path().extension() == ".tmp") continue;
    if (it.depth() == 0 && it->path().filename() == kSandboxRegistryFile) continue;
    std::string error;
    const std::optional<Bytes> bytes = ReadFile(it->path(), error);
    if (!bytes) continue;
    // File names are relative to dir and use forward slashes.
    const std::string file = it->path().lexically_relative(dir).generic_string();
    std::istringstream in(DecodeIni(*bytes));
    // section is declared per file, so keys that come before any header get an empty section.
    std::string line, section;
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (line.empty()) continue;
      if (line.front() == '[') {
        // A header without its closing bracket still counts: "[Main" and "[Main]" both give Main.
        section = line.substr(1, line.size() - (line.back() == ']' ? 2 : 1));
        continue;
      }
      const size_t equals = line.find('=');
      // A line without "=" gives the whole line as the key and an empty value.
      values.push_back({file, section, line.substr(0, equals),
                        equals == std::string::npos ? std::string() : line.substr(equals + 1)});
    }
  }
  // Sorting by MarkValue's ordering keeps the output independent of directory iteration order.
  std::sort(values.begin(), values.end());
  return values;
}

}  // namespace upt
