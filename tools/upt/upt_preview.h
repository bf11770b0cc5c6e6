// upt preview: HTML pages that compose each window from what the engines
// hand a host (images, text positions, fonts, colours), with the images
// embedded, and an index page of every node with its needs in words.
#pragma once

#include <map>
#include <string>

namespace upt {

struct PreviewArgs {
  std::string input;
  std::string out;   // folder, created when missing
  std::string host;  // empty: every node, with the library's default host
  std::string today;
};

// The pages of a configuration: file name -> HTML. With `host` set, only the
// nodes the engines choose for that host get a page.
std::map<std::string, std::string> PreviewPages(const std::string& config, const std::string& host_file, int64_t today);

int Preview(const PreviewArgs& args);

}  // namespace upt
