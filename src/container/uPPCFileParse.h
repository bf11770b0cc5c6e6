// The whole configuration container and its frame:
//
//   offset 0   header (20 bytes, TPPCEncode)
//   offset 20  format marker: 36 bytes of UTF-8
//   offset 56  sections
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "container/uPPCBase.h"
#include "container/uPPCEncode.h"

namespace zvxpp {

// The marker written by the current revision of the format.
inline constexpr std::string_view kCurrentFormatMarker = "9c02ec63-6bed-40a8-b782-603d46484666";
inline constexpr size_t kFormatMarkerSize = 36;

// Process-wide: true when the last configuration that passed its integrity
// check carried a marker other than the current one. False at load.
bool IsEarlierRevision();
void SetEarlierRevision(bool value);

class TPPCFileParse : public TPPCBase {
 public:
  explicit TPPCFileParse(ReadStream* _stream = nullptr);
  ~TPPCFileParse() override;

  // Reads the frame and, when it passes the integrity check, the sections.
  // Leaves the container empty when the check fails.
  void Parse();

  // True once Parse has passed the integrity check.
  bool IsChecked() const { return checked_; }
  std::u16string FormatMarker() const;

  TPPCEncode FEncode;
  std::array<uint8_t, kFormatMarkerSize> FGuid{};

 private:
  bool checked_ = false;
};

// Parses a configuration held in memory. Never fails; the result is empty
// when the bytes do not pass the integrity check.
std::unique_ptr<TPPCFileParse> ParseConfig(std::span<const uint8_t> bytes);

// Reads `fileName` completely (other writers denied), parses it and returns
// the container: empty when the file is missing, unreadable or fails the check.
std::unique_ptr<TPPCFileParse> OpenConfigFile(const std::u16string& fileName);

}  // namespace zvxpp
