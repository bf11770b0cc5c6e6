// Writes the seed corpora of the fuzz targets, one subfolder per target:
// configuration files laid out by the test fixture builder from the
// documented format, INI files in every encoding the loader accepts,
// ".reg" files, and host descriptions.
//
//   write_fuzz_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/config_builder.h"

namespace {

namespace fs = std::filesystem;
using zvxpp::testing::BuildWholeConfig;
using zvxpp::testing::ConfigFixture;

// Builds the named fixtures that main turns into ".upt" seeds. Each one after "empty-hd-section"
// is a copy of the sample with one change, so each differs from "sample" in a single respect.
std::vector<std::pair<std::string, ConfigFixture>> Seeds() {
  std::vector<std::pair<std::string, ConfigFixture>> seeds;
  seeds.emplace_back("empty", ConfigFixture{});
  ConfigFixture with_hd;
  // An hd section that exists but holds nothing, unlike the default fixture, which has none.
  with_hd.hd.emplace();
  seeds.emplace_back("empty-hd-section", with_hd);
  ConfigFixture sample = zvxpp::testing::SampleConfigFixture();
  seeds.emplace_back("sample", sample);
  ConfigFixture earlier = sample;
  earlier.marker = "00000000-0000-0000-0000-000000000000";
  seeds.emplace_back("sample-earlier-revision", earlier);
  ConfigFixture pm_only = sample;
  pm_only.hd.reset();
  // Same as the sample with its hd section removed, leaving only the PM nodes.
  seeds.emplace_back("sample-pm-only", pm_only);
  ConfigFixture many = sample;
  // Six rounds add six PM nodes, numbered 3 to 8, and six hd nodes that alternate copies of the
  // sample's hd nodes 0 and 1. The loop reads pm_nodes[0] and hd nodes 0 and 1, so the sample must
  // hold those and an hd section.
  for (int i = 0; i < 6; ++i) {
    many.pm_nodes.push_back(sample.pm_nodes[0]);
    many.pm_nodes.back().num = static_cast<uint8_t>(i + 3);
    many.hd->nodes.push_back(sample.hd->nodes[i % 2]);
  }
  seeds.emplace_back("sample-many-nodes", many);
  return seeds;
}

using Files = std::vector<std::pair<std::string, std::string>>;

// Each unit is written low byte first, and `bom` puts FF FE in front. Example: u"A" with a mark
// gives FF FE 41 00.
std::string Utf16Le(std::u16string_view text, bool bom) {
  std::string out = bom ? std::string("\xff\xfe") : std::string();
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xff));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Always writes the FE FF mark, then each unit high byte first: u"A" gives FE FF 00 41.
std::string Utf16Be(std::u16string_view text) {
  std::string out("\xfe\xff");
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xff));
  }
  return out;
}

// The INI target reads its first byte as the length of the edit script that
// follows; the file comes after it.
Files IniSeeds() {
  // The text holds a comment line, a section given twice, spaces around a key and value, a line
  // without "=", and a non-ASCII section name and value, so each encoding below carries the same
  // cases.
  const std::u16string text =
      u"; marks\r\n[Promo]\r\niconShown=1\r\nLast=01/01/2024 18:00:00\r\n\r\n[Other]\r\nA = b \r\n"
      u"[Promo]\r\ndup=2\r\nno equals line\r\n[\u4e2d]\r\nk=\u00e9\r\n";
  // The literal is split after each count byte because a hex escape goes on taking hex digits, so
  // "\x03abc" would be one character. The explicit length 10 keeps the string to the bytes shown,
  // and its first byte, 9, counts the nine that follow.
  const std::string script("\x09\x03" "abc" "\x02" "ab" "\x01" "a", 10);
  std::string utf8;
  // Encodes to UTF-8 by hand, using one to three bytes per unit because the text has no
  // surrogates. Example: U+00E9 takes the two-byte branch, 0xC0|3 and 0x80|0x29, giving C3 A9.
  for (char16_t c : text) {
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      utf8.push_back(static_cast<char>(0xc0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
      utf8.push_back(static_cast<char>(0xe0 | (c >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  // Every file but empty.ini gets the same script in front. latin1.ini holds an E9 byte that is
  // not valid UTF-8, and empty.ini is a single zero byte: an empty script with no file after it.
  return {{"utf8-bom.ini", script + "\xef\xbb\xbf" + utf8},
          {"utf8.ini", script + utf8},
          {"utf16le.ini", script + Utf16Le(text, true)},
          {"utf16be.ini", script + Utf16Be(text)},
          {"latin1.ini", script + "[S]\r\nk=caf\xe9\r\n"},
          {"empty.ini", std::string("\x00", 1)},
          // Writes "a=c" into section "ab", which the file holds twice.
          {"duplicate-sections.ini",
           std::string("\x07\x02\x00\x01\x01\x00\x01\x02", 8) + "[ab]\r\nx=1\r\n[ab]\r\ny=2\r\n"}};
}

Files RegSeeds() {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vendor\\Product]\r\n"
      "\"InstallDate\"=\"20240101\"\r\n"
      "\"Days\"=dword:0000b0ec\r\n"
      "\"Moment\"=hex(b):00,00,00,00,00,00,00,00\r\n"
      "\"Path\"=hex(2):25,00,41,00,50,00,50,00,44,00,41,00,54,00,41,00,25,00,\\\r\n"
      "  00,00\r\n"
      "@=\"default \\\"quoted\\\"\"\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Vendor]\r\n"
      "\"Bin\"=hex:01,02,03\r\n"
      "[-HKEY_USERS\\Gone]\r\n";
  // Widening each char to one unit is enough because the registry text is all ASCII.
  std::u16string wide(text.begin(), text.end());
  return {{"utf8.reg", text}, {"utf16le.reg", Utf16Le(wide, true)}};
}

Files HostDescriptionSeeds() {
  // odd.txt tries names in other case, a negative count, a repeated name, a number beyond 32 bits,
  // a line with no name and an empty value.
  return {{"full.txt", "nPt=2\nnLicense=2\nnTrialDay=14\nnUsr=1\nsInsur=abc\nsLan=de\nsVersion=12.3.4.5\n"},
          {"odd.txt", "NLICENSE=-1\nslan=JP\nsVersion=.5\nsVersion=7\nnPt=99999999999\n=x\nsInsur=\n"}};
}

// The stored-value target reads its input through FuzzedDataProvider: texts
// from the front (a backslash and another character end one), numbers from
// the back. These seeds give it a registry, an INI file and entry texts.
Files StoredValueSeeds() {
  // FuzzedDataProvider turns a doubled backslash into one, so "\\\\" in the literal reaches the
  // target as a single backslash, while "\\n" ends each text.
  const std::string reg =
      "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\\\Software\\\\Vendor]\r\n"
      "\"InstallDate\"=\"20240101\"\r\n\\n";
  const std::string ini = "[Promo]\r\niconShown=1\r\nCount=2\r\nPID=12345\r\nWhen=45292.5\r\n\\n";
  const std::string entries = "Promo;*Shown\\nPromo;Count;1;5\\nSoftware\\\\Vendor;InstallDate;7;autotip\\n";
  // The explicit length keeps the zero byte among the eight trailing bytes, which the provider
  // reads as numbers from the back. empty.bin gives the target no bytes at all.
  return {{"marks.bin", reg + ini + entries + std::string("\x03\x01\x00\x02\x05\x01\x04\x02", 8)},
          {"empty.bin", std::string()}};
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  // Binary mode keeps "\r\n" and UTF-16 bytes as they are, and trunc replaces any older seed of
  // the same name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state reports a failed open as well as a failed write.
  if (out) return true;
  std::fprintf(stderr, "write_fuzz_seeds: cannot write %s\n", path.string().c_str());
  return false;
}

bool WriteAll(const fs::path& folder, const Files& files) {
  // Without an error_code argument, create_directories throws on failure rather than returning. A
  // folder that already exists is not an error.
  fs::create_directories(folder);
  for (const auto& [name, bytes] : files) {
    // Stops at the first file that cannot be written, leaving the later ones unwritten.
    if (!WriteFile(folder / name, bytes)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fuzz_seeds <folder>\n");
    return 2;
  }
  fs::path folder = argv[1];
  Files configs;
  // The configuration seeds are built once and written to both configuration targets.
  for (const auto& [name, config] : Seeds()) {
    std::vector<uint8_t> bytes = BuildWholeConfig(config);
    configs.emplace_back(name + ".upt", std::string(bytes.begin(), bytes.end()));
  }
  // The && chain stops at the first folder that fails, and main then returns 1; a wrong argument
  // count has already returned 2.
  bool ok = WriteAll(folder / "config_parse_fuzzer", configs) && WriteAll(folder / "upt_binary_fuzzer", configs) && WriteAll(folder / "ini_file_fuzzer", IniSeeds()) &&
            WriteAll(folder / "reg_file_fuzzer", RegSeeds()) &&
            WriteAll(folder / "host_description_fuzzer", HostDescriptionSeeds()) &&
            WriteAll(folder / "stored_value_fuzzer", StoredValueSeeds());
  if (!ok) return 1;
  return 0;
}
