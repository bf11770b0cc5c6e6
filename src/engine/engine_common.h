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
  int32_t F_CurrentProduct = 0;
  int32_t Fn_Lang = 0;
  int32_t Fn_License = 0;
  int32_t Fn_TrialDay = 0;
  int32_t Fn_Usr = 0;
  std::u16string Fs_Insur;
  std::u16string Fs_CusLan;
  std::u16string Fs_Version;
  int32_t Fn_MaxVersion = 0;
  std::u16string Fs_Version2;
};

class TPPCFileParse;

// What both engine classes hold and do alike: the configuration and its
// loading, the host fields, the engine's log line.
class PromParseBase : public HostSettings {
 public:
  PromParseBase();
  virtual ~PromParseBase();
  PromParseBase(const PromParseBase&) = delete;
  PromParseBase& operator=(const PromParseBase&) = delete;

  // Loads the configuration once; `fullPath` empty means F_FilePath.
  // False (and a log line) when no file exists at the path.
  bool LoadConfig(std::u16string_view fullPath);
  // One log line with the engine's prefix.
  virtual void WriteLog(std::u16string_view msg) const = 0;

  std::u16string F_FilePath;
  std::unique_ptr<TPPCFileParse> FFileParse;

 protected:
  // Takes over the host description with the engine's own view of the
  // product, `product`.
  void TakeProductInfo(const HostDescription& info, int32_t product);
};

// Applies the language and version rules to `settings`.
void ApplyLanguageAndVersion(std::u16string_view sLan, std::u16string_view sVersion, HostSettings& settings);

// Index of `code` in the language table (any case), or -1.
int LanguageIndex(std::u16string_view code);

// The default configuration path: the host executable's folder + "popconfig.upt".
std::u16string DefaultConfigPath();

}  // namespace zvxpp
