// What both engines share of the host description.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>

#include "container/node_base.h"  // kLanguageCodes
#include "engine/product_info.h"

namespace zvxpp {


inline constexpr std::u16string_view kConfigFileName = u"popconfig.upt";

// The host fields every engine keeps (set by SetProductInfo).
struct HostSettings {
  int32_t current_product = 0;
  int32_t language = 0;
  int32_t licence = 0;
  int32_t trial_days = 0;
  int32_t user_kind = 0;
  std::u16string insur;
  std::u16string custom_language;
  std::u16string version_text;
  int32_t host_major_version = 0;
  std::u16string version_rest;
};

class Config;

// What both engine classes hold and do alike: the configuration and its
// loading, the host fields, the engine's log line.
class EngineBase : public HostSettings {
 public:
  EngineBase();
  virtual ~EngineBase();
  EngineBase(const EngineBase&) = delete;
  EngineBase& operator=(const EngineBase&) = delete;

  // Loads the configuration once; `fullPath` empty means config_path_.
  // False (and a log line) when no file exists at the path.
  bool LoadConfig(std::u16string_view full_path);
  // One log line with the engine's prefix.
  virtual void WriteLog(std::u16string_view msg) const = 0;

  std::u16string config_path_;
  std::unique_ptr<Config> config_;

 protected:
  // Takes over the host description with the engine's own view of the
  // product, `product`.
  void TakeProductInfo(const HostDescription& info, int32_t product);
};

// Applies the language and version rules to `settings`.
void ApplyLanguageAndVersion(std::u16string_view lan, std::u16string_view version, HostSettings& settings);

// Index of `code` in the language table (any case), or -1.
int LanguageIndex(std::u16string_view code);

// The default configuration path: the host executable's folder + "popconfig.upt".
std::u16string DefaultConfigPath();

}  // namespace zvxpp
