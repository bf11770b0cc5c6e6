// A configuration file as the tool holds it: the container object that the
// library parses and writes, plus the frame bytes the container does not
// keep (header filler and addends, format and HD markers, bytes after the
// last section), so that writing it back reproduces the file exactly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/config.h"
#include "upt_bytes.h"

namespace upt {

// Header fields the library's writer draws at random.
struct HeaderFill {
  uint16_t num1 = 0, add1 = 0, num2 = 0, add2 = 0;
  uint8_t num3 = 0;
};

struct HdFrame {
  std::array<uint8_t, zvxpp::HdSection::kMarkerSize> marker{};
  uint8_t data_id = 1;
  std::optional<uint32_t> next_pos;  // none: the position after the section
};

struct Frame {
  std::optional<HeaderFill> header;  // none: the writer's random values
  std::optional<uint32_t> num4;      // none: the HD section's position
  std::array<uint8_t, zvxpp::kFormatMarkerSize> marker{};
  std::optional<HdFrame> hd;  // none: the file has no HD section
  Bytes trailing;             // bytes after the last section

  Frame();
  bool EarlierRevision() const;
};

// Where reading a file went wrong.
struct Damage {
  size_t offset = 0;
  std::string where;    // the part of the file, e.g. "PM node #2 (4/1/2)"
  std::string problem;  // one sentence
};

struct Document {
  std::unique_ptr<zvxpp::Config> config;
  Frame frame;
  std::optional<Damage> damage;  // set when the file is not read completely
};

// Reads configuration bytes with the library's parser, in place: the
// document's blocks and images refer into `buffer`, which the document
// keeps. A file that fails the integrity check is read anyway as far as it
// goes; `damage` then says why and where, as it does for any file that the
// container cannot reproduce byte for byte.
Document ReadDocument(zvxpp::FileBuffer buffer);
// The same for bytes the caller keeps: they are copied once.
Document ReadDocument(std::span<const uint8_t> bytes);

// Writes the document with the library's writer and restores the frame
// bytes. REQUIRES: an earlier-revision frame has no timers in its windows.
Bytes EncodeDocument(Document& doc);

// Names the part of an encoded document that holds `offset`.
std::string DescribeOffset(Document& doc, size_t offset);

}  // namespace upt
