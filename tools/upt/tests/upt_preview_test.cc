// upt preview in a real browser: the sample's PM window rendered by headless
// Chromium must show the background, the button and the title text where
// the engine places them.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "support/temp_dir.h"

namespace upt {
namespace {

namespace fs = std::filesystem;

// Channel values 0-255 held as int, so Near can take differences that go below zero.
struct Rgb {
  int r, g, b;
};

// A decoded PNG held as packed RGB rows, 3 bytes per pixel with no row padding, plus its size.
class Screenshot {
 public:
  // Uses libpng's simplified API: the begin call reads the header, RGB format drops any alpha,
  // PNG_IMAGE_SIZE sizes the buffer and stride 0 packs rows at width*3. Returns false if either
  // read fails, and the width and height are only set after success.
  bool Load(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    pixels_.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr)) return false;
    width_ = static_cast<int>(image.width);
    height_ = static_cast<int>(image.height);
    return true;
  }
  Rgb At(int x, int y) const {
    // Offset of pixel (x, y) in the packed buffer; for example, (150, 100) in a 400-wide image is
    // (100*400+150)*3 = 120450. x and y must lie inside the image, which is why callers first
    // assert the size.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
  }
  // Pixels in the rectangle darker than mid-grey in every channel.
  int DarkPixels(int x0, int y0, int x1, int y1) const {
    int dark = 0;
    // The rectangle is half-open: x0..x1-1 by y0..y1-1.
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgb p = At(x, y);
        // A pixel counts only if all three channels are below 0x80, so a coloured but bright pixel
        // is not counted.
        dark += p.r < 0x80 && p.g < 0x80 && p.b < 0x80 ? 1 : 0;
      }
    }
    return dark;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
};

std::string Browser() {
  // The first of the two paths that exists wins; an empty result makes the tests that need a
  // browser skip.
  for (const char* candidate : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return {};
}

::testing::AssertionResult Near(Rgb actual, Rgb expected) {
  // Each channel may differ by at most 3 from the expected value; the failure message gives both
  // colours.
  auto close = [](int a, int b) { return std::abs(a - b) <= 3; };
  if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel " << actual.r << "," << actual.g << "," << actual.b << " expected "
                                       << expected.r << "," << expected.g << "," << expected.b;
}

// Renders `page` in a window of `size` ("width,height") into `png`, with
// scratch files in `dir`.
bool Render(const std::string& browser, const fs::path& page, const std::string& size, const fs::path& dir,
            Screenshot& png) {
  // The profile folder in `dir` is shared by every render of a test. The screenshot is named after
  // the page's stem, and the browser's output goes to browser.log.
  const fs::path profile = dir / "profile";
  fs::create_directories(profile);
  const fs::path shot = dir / (page.stem().string() + ".png");
  const std::string command = browser +
                              " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                              " --disable-background-networking --disable-component-update --disable-sync"
                              " --hide-scrollbars --window-size=" +
                              size + " --user-data-dir=" + profile.string() + " --screenshot=" + shot.string() +
                              " file://" + page.string() + " >" + (dir / "browser.log").string() + " 2>&1";
  // A browser that exits non-zero fails the test with the full command shown; otherwise the result
  // is whatever Load reports.
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << command;
    return false;
  }
  return png.Load(shot);
}

TEST(UptPreview, BrowserDrawsTheSamplePromotionWhereTheEnginePlacesIt) {
  zvxpp::testing::TempDir dir;
  const fs::path config = dir.path() / "popconfig.upt";
  const fs::path pages = dir.path() / "pages";
  const std::string upt = std::string(UPT_BINARY);
  // The sample JSON is built into a binary first, and the previewed pages are made from that
  // binary.
  ASSERT_EQ(std::system((upt + " build " + UPT_SAMPLE_DIR + "/config.json -o " + config.string()).c_str()), 0);
  ASSERT_EQ(std::system((upt + " preview " + config.string() + " --out " + pages.string() + " >/dev/null").c_str()), 0);
  for (const char* page : {"index.html", "pm-4-1-1.html", "hd-icon-2-1-1.html", "hd-icon-2-2-1.html",
                           "hd-banner-3-1-1.html", "hd-newbanner-8-1-1.html"}) {
    EXPECT_TRUE(fs::exists(pages / page)) << page;
  }
  std::stringstream index;
  index << std::ifstream(pages / "index.html").rdbuf();
  // The index states the licence kinds of the needs in words and links each node's page.
  EXPECT_NE(index.str().find("License: licence kinds: 1, 2, 5, 6"), std::string::npos);
  EXPECT_NE(index.str().find("href=\"pm-4-1-1.html\""), std::string::npos);

  const std::string browser = Browser();
  // The file checks above run even without a browser; only the pixel checks need one.
  if (browser.empty())
    GTEST_SKIP() << "no headless Chromium: install chromium-headless-shell (scripts/install-deps.sh)";
  Screenshot png;
  // A 400x300 window around a 300x200 promotion window leaves a margin to the right and below,
  // which the check at 350,250 samples.
  ASSERT_TRUE(Render(browser, pages / "pm-4-1-1.html", "400,300", dir.path(), png));
  ASSERT_GE(png.width(), 300);
  ASSERT_GE(png.height(), 200);
  EXPECT_TRUE(Near(png.At(150, 100), {0xF4, 0xF6, 0xFA})) << "the background image (300x200 at 0,0)";
  EXPECT_TRUE(Near(png.At(125, 153), {0x2E, 0x7D, 0x32})) << "the button image at 120,150";
  EXPECT_TRUE(Near(png.At(350, 250), {0xFF, 0xFF, 0xFF})) << "nothing outside the window";
  // Over 20 dark pixels in the 184x18 band where the title is drawn; the empty area below must
  // have none at all.
  EXPECT_GT(png.DarkPixels(16, 16, 200, 34), 20) << "the title text at 16,16";
  EXPECT_EQ(png.DarkPixels(16, 100, 110, 140), 0) << "an empty part of the window";
}

// The sample host's new banner (German): the close button's caption
// "Schliessen" belongs at the button's place (the right edge, centred), so
// the band of the close description "Nicht mehr anzeigen" (left 300, top
// 40) stays clear of it beyond the description's end.
TEST(UptPreview, NewBannerCloseCaptionStaysOffTheCloseDescription) {
  // Every check here needs the browser, so the test skips before building anything.
  const std::string browser = Browser();
  if (browser.empty())
    GTEST_SKIP() << "no headless Chromium: install chromium-headless-shell (scripts/install-deps.sh)";
  zvxpp::testing::TempDir dir;
  const fs::path config = dir.path() / "popconfig.upt";
  const fs::path pages = dir.path() / "pages";
  const std::string upt = std::string(UPT_BINARY);
  ASSERT_EQ(std::system((upt + " build " + UPT_SAMPLE_DIR + "/config.json -o " + config.string()).c_str()), 0);
  // The German host file and a fixed --today pick what the new banner shows.
  ASSERT_EQ(std::system((upt + " preview " + config.string() + " --out " + pages.string() + " --host " +
                         UPT_SAMPLE_DIR + "/host.json --today 2026-01-05 >/dev/null")
                            .c_str()),
            0);
  Screenshot png;
  ASSERT_TRUE(Render(browser, pages / "hd-newbanner-8-1-1.html", "520,100", dir.path(), png));
  ASSERT_GE(png.width(), 468);
  EXPECT_GT(png.DarkPixels(300, 40, 400, 56), 20) << "the close description at 300,40";
  // The band right of x 425 up to the banner's 468-pixel width must have no dark pixels, so
  // neither the description nor a caption is drawn there.
  EXPECT_EQ(png.DarkPixels(425, 40, 468, 60), 0) << "nothing beside the description's end";
  // The captions sit higher, in a band that reaches x 452 and overlaps the description's band by
  // only two rows.
  EXPECT_GT(png.DarkPixels(300, 18, 452, 42), 20) << "the captions at the right edge, centred";
}

// Configurations unlike the sample: a need for every language (mask 0), HD
// nodes only, the earlier revision. Each previews with and without a host.
TEST(UptPreview, PreviewsEveryKindOfConfiguration) {
  zvxpp::testing::TempDir dir;
  // The edited files are written inside this copy, beside config.json, and the installed sample
  // folder is left unchanged.
  fs::copy(UPT_SAMPLE_DIR, dir.path() / "sample", fs::copy_options::recursive);
  std::stringstream text;
  text << std::ifstream(dir.path() / "sample" / "config.json").rdbuf();
  const nlohmann::ordered_json sample = nlohmann::ordered_json::parse(text.str());
  // name gives the file and folder names; edit changes a copy of the sample JSON; in_index is text
  // its index page must contain.
  const struct {
    const char* name;
    std::function<void(nlohmann::ordered_json&)> edit;
    const char* in_index;
  } cases[] = {
      {"mask0",
       [](nlohmann::ordered_json& j) {
         // Sets the language mask of every need in both node lists to 0.
         for (auto* nodes : {&j["pm_nodes"], &j["hd_section"]["nodes"]}) {
           for (auto& node : *nodes) {
             for (auto& need : node["needs"]) need["languages"] = {{"mask", 0}};
           }
         }
       },
       "Lang: every language"},
      {"hdonly", [](nlohmann::ordered_json& j) { j["pm_nodes"] = nlohmann::ordered_json::array(); }, "no nodes"},
      {"earlier",
       [](nlohmann::ordered_json& j) {
         // Sets the marker and revision fields for the earlier revision and empties each PM
         // window's timers.
         j["marker"] = "9c02ec63-6bed-40a8-b782-603d46484660";
         j["revision"] = "earlier";
         for (auto& node : j["pm_nodes"]) node["window"]["timers"] = nlohmann::ordered_json::array();
       },
       "node 4/1/1"},
  };
  const std::string upt = std::string(UPT_BINARY);
  for (const auto& c : cases) {
    nlohmann::ordered_json json = sample;
    c.edit(json);
    const fs::path source = dir.path() / "sample" / (std::string(c.name) + ".json");
    // Written with an indent of one, though any valid JSON would build.
    std::ofstream(source) << json.dump(1);
    const fs::path config = dir.path() / (std::string(c.name) + ".upt");
    ASSERT_EQ(std::system((upt + " build " + source.string() + " -o " + config.string()).c_str()), 0) << c.name;
    // Each configuration is previewed without a host and with the sample host, into separate
    // folders, so one run's clean-up of stale pages never touches another's.
    for (const std::string& host : {std::string(), " --host " + std::string(UPT_SAMPLE_DIR) + "/host.json"}) {
      const fs::path pages = dir.path() / ("pages-" + std::string(c.name) + (host.empty() ? "" : "-host"));
      EXPECT_EQ(std::system((upt + " preview " + config.string() + " --out " + pages.string() + host +
                             " --today 2026-01-05 >/dev/null")
                                .c_str()),
                0)
          << c.name << host;
      std::stringstream index;
      index << std::ifstream(pages / "index.html").rdbuf();
      EXPECT_NE(index.str().find(c.in_index), std::string::npos) << c.name;
    }
  }
}

// ---- layout boxes ----------------------------------------------------------------------

struct Box {
  // The element's class attribute as the probe read it, with several classes joined by spaces (for
  // example "states button"). The four numbers are CSS pixels, rounded by the probe script.
  std::string role;
  int left, top, width, height;
  bool Overlaps(const Box& o) const {
    // The comparisons are strict, so boxes that only share an edge do not overlap: left 0 width 10
    // and left 10 give 10 < 10, which is false.
    return left < o.left + o.width && o.left < left + width && top < o.top + o.height && o.top < top + height;
  }
};

// The boxes of the window's elements as the browser lays `page` out: a copy
// of the page with a script that lists them, read back from the DOM.
std::vector<Box> Boxes(const std::string& browser, const fs::path& page, const fs::path& dir) {
  // The probe script is appended after the page's own markup. It lists every element with a class
  // attribute inside .window, and --dump-dom prints the DOM after the script has put the list into
  // a pre element.
  const fs::path probe = dir / ("probe-" + page.filename().string());
  std::ifstream in(page);
  std::stringstream html;
  html << in.rdbuf()
       << "<script>const out=[];for(const e of document.querySelectorAll('.window [class]')){"
          "const r=e.getBoundingClientRect();out.push(e.className+' '+Math.round(r.left)+' '+Math.round(r.top)+' '+"
          "Math.round(r.width)+' '+Math.round(r.height));}"
          "document.body.insertAdjacentHTML('beforeend','<pre id=\"boxes\">'+out.join('|')+'</pre>');</script>";
  std::ofstream(probe) << html.str();
  const fs::path dom = dir / "dom.html";
  const std::string command =
      browser + " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" + (dir / "profile").string() +
      " --dump-dom file://" + probe.string() + " >" + dom.string() + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::stringstream text;
  text << std::ifstream(dom).rdbuf();
  const std::string all = text.str();
  const size_t start = all.rfind("<pre id=\"boxes\">");  // after the script's own text
  // The closing tag is looked for from the opening one onward, so it is the list's own.
  const size_t end = all.find("</pre>", start);
  std::vector<Box> boxes;
  // No list (the browser failed or the script did not run) gives an empty result, which the test
  // rejects.
  if (start == std::string::npos || end == std::string::npos) return boxes;
  // 16 is the length of the opening tag <pre id="boxes">.
  std::stringstream list(all.substr(start + 16, end - start - 16));
  std::string item;
  while (std::getline(list, item, '|')) {
    std::stringstream fields(item);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // An element with an empty class attribute gives only the four numbers and is skipped.
    if (words.size() < 5) continue;
    const size_t n = words.size();
    std::string role = words[0];
    // The last four words are the numbers and the words before them make the role: "a b 1 2 3 4"
    // gives role "a b".
    for (size_t k = 1; k + 4 < n; ++k) role += " " + words[k];
    boxes.push_back(
        {role, std::stoi(words[n - 4]), std::stoi(words[n - 3]), std::stoi(words[n - 2]), std::stoi(words[n - 1])});
  }
  return boxes;
}

bool IsText(const Box& box) {
  // The whole role must match one of these; an element with an extra class, such as a text that
  // also had "states", would not count as text.
  for (const char* role :
       {"title", "description", "caption", "close-caption", "close-description", "custom-text", "purchase"}) {
    if (box.role == role) return true;
  }
  return false;
}

// Every sample page in the browser: its elements where the sample's layout
// puts them (the numbers below are the sample configuration's), no two
// texts on top of each other, and pages of an earlier run that this one did
// not write removed.
TEST(UptPreview, SamplePagesPlaceEveryElementByTheLayoutWithoutOverlaps) {
  // A preview run removes pages that fit its own naming but that it did not write this time, and
  // keeps other files in the folder.
  zvxpp::testing::TempDir dir;
  const fs::path config = dir.path() / "popconfig.upt";
  const fs::path pages = dir.path() / "pages";
  const std::string upt = std::string(UPT_BINARY);
  ASSERT_EQ(std::system((upt + " build " + UPT_SAMPLE_DIR + "/config.json -o " + config.string()).c_str()), 0);
  fs::create_directories(pages);
  std::ofstream(pages / "pm-4-9-9.html") << "a page of a node removed since";
  std::ofstream(pages / "notes.txt") << "the author's own file";
  ASSERT_EQ(std::system((upt + " preview " + config.string() + " --out " + pages.string() + " >/dev/null").c_str()), 0);
  EXPECT_FALSE(fs::exists(pages / "pm-4-9-9.html"));
  EXPECT_TRUE(fs::exists(pages / "notes.txt"));

  const std::string browser = Browser();
  if (browser.empty())
    GTEST_SKIP() << "no headless Chromium: install chromium-headless-shell (scripts/install-deps.sh)";
  const struct {
    const char* page;
    const char* role;
    // Roles the layout fixes only in part use -1 for the coordinate that is not checked.
    int left, top;   // -1: not fixed by the layout
    int right = -1;  // the right edge, when the layout fixes that instead
  } expected[] = {
      {"pm-4-1-1.html", "title", 16, 16},
      {"pm-4-1-1.html", "custom-text", 16, 60},
      {"pm-4-1-1.html", "states button", 120, 150},
      {"pm-4-1-1.html", "states close", 280, 4},
      {"hd-icon-2-1-1.html", "states icon", 8, 8},
      {"hd-banner-3-1-1.html", "title", 12, -1},
      {"hd-banner-3-1-1.html", "caption", -1, -1, 468},
      {"hd-newbanner-8-1-1.html", "title", 12, -1},
      {"hd-newbanner-8-1-1.html", "caption", -1, -1, 368},  // 100 from the right edge
      {"hd-newbanner-8-1-1.html", "states close", -1, -1, 468},
      {"hd-newbanner-8-1-1.html", "close-description", 300, 40},
  };
  // The boxes are kept for each page so the position checks below can use the same layout as the
  // overlap pass.
  std::map<std::string, std::vector<Box>> laid_out;
  for (const char* page : {"pm-4-1-1.html", "hd-icon-2-1-1.html", "hd-icon-2-2-1.html", "hd-banner-3-1-1.html",
                           "hd-newbanner-8-1-1.html"}) {
    // hd-icon-2-2-1 gets only the overlap check; the expected positions do not mention it.
    laid_out[page] = Boxes(browser, pages / page, dir.path());
    const std::vector<Box>& boxes = laid_out[page];
    ASSERT_FALSE(boxes.empty()) << page;
    for (size_t a = 0; a < boxes.size(); ++a) {
      for (size_t b = a + 1; b < boxes.size(); ++b) {
        // Only pairs where both are texts are checked; images and buttons may lie under a text.
        if (IsText(boxes[a]) && IsText(boxes[b])) {
          EXPECT_FALSE(boxes[a].Overlaps(boxes[b])) << page << ": " << boxes[a].role << " and " << boxes[b].role;
        }
      }
    }
  }
  for (const auto& e : expected) {
    const std::vector<Box>& boxes = laid_out[e.page];
    // The first box with the role is used, so each role checked here should occur once on its
    // page.
    const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.role == e.role; });
    ASSERT_NE(box, boxes.end()) << e.page << " " << e.role;
    if (e.left >= 0) {
      EXPECT_EQ(box->left, e.left) << e.page << " " << e.role;
    }
    if (e.top >= 0) {
      EXPECT_EQ(box->top, e.top) << e.page << " " << e.role;
    }
    if (e.right >= 0) {
      EXPECT_EQ(box->left + box->width, e.right) << e.page << " " << e.role;
    }
  }
  // The icon's caption follows the icon image, wherever its width ends.
  const std::vector<Box>& icon = laid_out["hd-icon-2-1-1.html"];
  // The icon's caption must start 8 pixels past the icon image's right edge, whatever width the
  // image has.
  const auto image = std::find_if(icon.begin(), icon.end(), [](const Box& b) { return b.role == "states icon"; });
  const auto caption = std::find_if(icon.begin(), icon.end(), [](const Box& b) { return b.role == "caption"; });
  ASSERT_TRUE(image != icon.end() && caption != icon.end());
  EXPECT_EQ(caption->left, image->left + image->width + 8);

  std::stringstream icon_page;
  icon_page << std::ifstream(pages / "hd-icon-2-1-1.html").rdbuf();
  // These checks read the page source and need no browser, but run only when one was found.
  EXPECT_NE(icon_page.str().find("Drawn by the preview"), std::string::npos) << "the frame is said to be invented";
  std::stringstream pm_page;
  pm_page << std::ifstream(pages / "pm-4-1-1.html").rdbuf();
  EXPECT_NE(pm_page.str().find("class=\"state-hover\""), std::string::npos) << "the button's hover image";
  EXPECT_NE(pm_page.str().find("color:#c62828"), std::string::npos) << "the custom text in the sample's red";
}

}  // namespace
}  // namespace upt
