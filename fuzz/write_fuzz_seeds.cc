// Writes the seed corpus of the configuration fuzzers: files laid out by the
// test fixture builder from the documented format.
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

std::vector<std::pair<std::string, ConfigFixture>> Seeds() {
  std::vector<std::pair<std::string, ConfigFixture>> seeds;
  seeds.emplace_back("empty", ConfigFixture{});
  ConfigFixture with_hd;
  with_hd.hd.emplace();
  seeds.emplace_back("empty-hd-section", with_hd);
  ConfigFixture sample = zvxpp::testing::SampleConfigFixture();
  seeds.emplace_back("sample", sample);
  ConfigFixture earlier = sample;
  earlier.marker = "00000000-0000-0000-0000-000000000000";
  seeds.emplace_back("sample-earlier-revision", earlier);
  ConfigFixture pm_only = sample;
  pm_only.hd.reset();
  seeds.emplace_back("sample-pm-only", pm_only);
  ConfigFixture many = sample;
  for (int i = 0; i < 6; ++i) {
    many.pm_nodes.push_back(sample.pm_nodes[0]);
    many.pm_nodes.back().num = static_cast<uint8_t>(i + 3);
    many.hd->nodes.push_back(sample.hd->nodes[i % 2]);
  }
  seeds.emplace_back("sample-many-nodes", many);
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fuzz_seeds <folder>\n");
    return 2;
  }
  fs::path folder = argv[1];
  fs::create_directories(folder);
  for (const auto& [name, config] : Seeds()) {
    std::vector<uint8_t> bytes = BuildWholeConfig(config);
    std::ofstream out(folder / (name + ".upt"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "write_fuzz_seeds: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
