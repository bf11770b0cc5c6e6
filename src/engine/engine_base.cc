/*
 * Turns the host description into engine settings and loads the configuration for an engine.
 * ApplyLanguageAndVersion first resets the language and version fields to defaults, so no call
 * keeps values from an earlier one. LoadConfig checks that the file exists on every call but
 * parses it only while config_ is empty.
 */
#include "engine/engine_base.h"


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

void ApplyLanguageAndVersion(std::u16string_view lan, std::u16string_view version, HostSettings& settings) {
  // An unknown code falls back to "en". If "en" is also missing from the table, language becomes
  // 0.
  settings.custom_language = u"en";
  if (LanguageIndex(lan) >= 0) settings.custom_language = lan;
  int index = LanguageIndex(settings.custom_language);
  settings.language = index < 0 ? 0 : index;

  settings.version_text = u"1.0.0.0";
  settings.host_major_version = 1;
  settings.version_rest = u"1.0";
  if (version.empty()) return;
  settings.version_text = version;
  size_t first_dot = version.find(u'.');
  // Examples: "12.3.4" gives major 12 and version_rest "12.3". "5" keeps major 1 and rest "1.0".
  // ".2" keeps major 1 but gives rest ".2".
  if (first_dot != std::u16string_view::npos && first_dot > 0) {
    if (auto major = ParseInteger32(version.substr(0, first_dot))) settings.host_major_version = *major;
  }
  if (first_dot != std::u16string_view::npos) {
    std::u16string_view rest = version.substr(first_dot + 1);
    std::u16string_view second = rest.substr(0, rest.find(u'.'));
    settings.version_rest = std::u16string(version.substr(0, first_dot)) + u"." + std::u16string(second);
  }
}

EngineBase::EngineBase() : config_path_(DefaultConfigPath()) {}

EngineBase::~EngineBase() = default;

bool EngineBase::LoadConfig(std::u16string_view full_path) {
  std::u16string path = full_path.empty() ? config_path_ : std::u16string(full_path);
  if (!os::Files().FileExists(path)) {
    WriteLog(path + u" is not exists");
    return false;
  }
  // Once a configuration is held, later calls return true without reading, even when they name a
  // different path.
  if (config_) return true;
  config_ = OpenConfigFile(path);
  return true;
}

std::u16string DefaultConfigPath() {
  return JoinPath(ExtractFileDir(os::Process().HostExecutablePath()), kConfigFileName);
}

void EngineBase::TakeProductInfo(const HostDescription& info, int32_t product) {
  ApplyLanguageAndVersion(info.language, info.version, *this);
  current_product = product;
  licence = info.licence;
  trial_days = info.trial_days;
  user_kind = info.user_kind;
  insur = info.insur;
}

}  // namespace zvxpp
