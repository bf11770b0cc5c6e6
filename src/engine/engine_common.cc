/*
 * Fills the shared host fields from the host description and loads the configuration file into
 * FFileParse. The language and version rules start from fixed defaults on every call, so the
 * host's values only override them. LoadConfig tests for the file each time but keeps the first
 * parsed container.
 */
#include "engine/engine_common.h"


#include "base/numbers.h"
#include "base/utf.h"
#include "container/config.h"
#include "platform/os/os.h"
#include "platform/path_util.h"

namespace zvxpp {
int LanguageIndex(std::u16string_view code) {
  for (size_t i = 0; i < kLanguageCodes.size(); ++i) {
    if (EqualsIgnoreCase(kLanguageCodes[i], code)) return static_cast<int>(i);
  }
  return -1;
}

void ApplyLanguageAndVersion(std::u16string_view sLan, std::u16string_view sVersion, HostSettings& settings) {
  settings.Fs_CusLan = u"en";
  // Only a code found in the language table replaces "en". Fn_Lang is its table index, or 0 when
  // even "en" is not found.
  if (LanguageIndex(sLan) >= 0) settings.Fs_CusLan = sLan;
  int index = LanguageIndex(settings.Fs_CusLan);
  settings.Fn_Lang = index < 0 ? 0 : index;

  settings.Fs_Version = u"1.0.0.0";
  settings.Fn_MaxVersion = 1;
  settings.Fs_Version2 = u"1.0";
  if (sVersion.empty()) return;
  settings.Fs_Version = sVersion;
  size_t first_dot = sVersion.find(u'.');
  // The major number is the digits before the first dot. For example, "2.10.5" gives Fn_MaxVersion
  // 2 and Fs_Version2 "2.10", and "3." gives Fs_Version2 "3.".
  if (first_dot != std::u16string_view::npos && first_dot > 0) {
    if (auto major = ParseInteger32(sVersion.substr(0, first_dot))) settings.Fn_MaxVersion = *major;
  }
  if (first_dot != std::u16string_view::npos) {
    std::u16string_view rest = sVersion.substr(first_dot + 1);
    std::u16string_view second = rest.substr(0, rest.find(u'.'));
    settings.Fs_Version2 = std::u16string(sVersion.substr(0, first_dot)) + u"." + std::u16string(second);
  }
}

PromParseBase::PromParseBase() : F_FilePath(DefaultConfigPath()) {}

PromParseBase::~PromParseBase() = default;

bool PromParseBase::LoadConfig(std::u16string_view fullPath) {
  std::u16string path = fullPath.empty() ? F_FilePath : std::u16string(fullPath);
  if (!os::Files().FileExists(path)) {
    WriteLog(path + u" is not exists");
    return false;
  }
  // The existence check above still runs, so a missing file returns false even when a container is
  // already loaded.
  if (FFileParse) return true;
  FFileParse = OpenConfigFile(path);
  return true;
}

std::u16string DefaultConfigPath() {
  return JoinPath(ExtractFileDir(os::Process().HostExecutablePath()), kConfigFileName);
}

void PromParseBase::TakeProductInfo(const HostDescription& info, int32_t product) {
  ApplyLanguageAndVersion(info.sLan, info.sVersion, *this);
  F_CurrentProduct = product;
  Fn_License = info.nLicense;
  Fn_TrialDay = info.nTrialDay;
  Fn_Usr = info.nUsr;
  Fs_Insur = info.sInsur;
}

}  // namespace zvxpp
