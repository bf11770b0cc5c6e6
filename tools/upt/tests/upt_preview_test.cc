// upt preview in a real browser: the sample's PM window rendered by headless
// Chromium must show the background, the button and the title text where
// the engine places them.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/temp_dir.h"

namespace upt {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

class Screenshot {
 public:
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
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 3;
    return {pixels_[at], pixels_[at + 1], pixels_[at + 2]};
  }
  // Pixels in the rectangle darker than mid-grey in every channel.
  int DarkPixels(int x0, int y0, int x1, int y1) const {
    int dark = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgb p = At(x, y);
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
  for (const char* candidate : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return {};
}

::testing::AssertionResult Near(Rgb actual, Rgb expected) {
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
  const fs::path profile = dir / "profile";
  fs::create_directories(profile);
  const fs::path shot = dir / (page.stem().string() + ".png");
  const std::string command = browser +
                              " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                              " --disable-background-networking --disable-component-update --disable-sync"
                              " --hide-scrollbars --window-size=" +
                              size + " --user-data-dir=" + profile.string() + " --screenshot=" + shot.string() +
                              " file://" + page.string() + " >" + (dir / "browser.log").string() + " 2>&1";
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
  ASSERT_EQ(std::system((upt + " build " + UPT_SAMPLE_DIR + "/config.json -o " + config.string()).c_str()), 0);
  ASSERT_EQ(std::system((upt + " preview " + config.string() + " --out " + pages.string() + " >/dev/null").c_str()), 0);
  for (const char* page : {"index.html", "pm-4-1-1.html", "hd-icon-2-1-1.html", "hd-icon-2-2-1.html",
                           "hd-banner-3-1-1.html", "hd-newbanner-8-1-1.html"}) {
    EXPECT_TRUE(fs::exists(pages / page)) << page;
  }
  std::stringstream index;
  index << std::ifstream(pages / "index.html").rdbuf();
  EXPECT_NE(index.str().find("License: licence kinds: 1, 2, 5, 6"), std::string::npos);
  EXPECT_NE(index.str().find("href=\"pm-4-1-1.html\""), std::string::npos);

  const std::string browser = Browser();
  if (browser.empty())
    GTEST_SKIP() << "no headless Chromium: install chromium-headless-shell (scripts/install-deps.sh)";
  Screenshot png;
  ASSERT_TRUE(Render(browser, pages / "pm-4-1-1.html", "400,300", dir.path(), png));
  ASSERT_GE(png.width(), 300);
  ASSERT_GE(png.height(), 200);
  EXPECT_TRUE(Near(png.At(150, 100), {0xF4, 0xF6, 0xFA})) << "the background image (300x200 at 0,0)";
  EXPECT_TRUE(Near(png.At(125, 153), {0x2E, 0x7D, 0x32})) << "the button image at 120,150";
  EXPECT_TRUE(Near(png.At(350, 250), {0xFF, 0xFF, 0xFF})) << "nothing outside the window";
  EXPECT_GT(png.DarkPixels(16, 16, 200, 34), 20) << "the title text at 16,16";
  EXPECT_EQ(png.DarkPixels(16, 100, 110, 140), 0) << "an empty part of the window";
}

// The sample host's new banner (German): the close button's caption
// "Schliessen" belongs at the button's place (the right edge, centred), so
// the band of the close description "Nicht mehr anzeigen" (left 300, top
// 40) stays clear of it beyond the description's end.
TEST(UptPreview, NewBannerCloseCaptionStaysOffTheCloseDescription) {
  const std::string browser = Browser();
  if (browser.empty())
    GTEST_SKIP() << "no headless Chromium: install chromium-headless-shell (scripts/install-deps.sh)";
  zvxpp::testing::TempDir dir;
  const fs::path config = dir.path() / "popconfig.upt";
  const fs::path pages = dir.path() / "pages";
  const std::string upt = std::string(UPT_BINARY);
  ASSERT_EQ(std::system((upt + " build " + UPT_SAMPLE_DIR + "/config.json -o " + config.string()).c_str()), 0);
  ASSERT_EQ(std::system((upt + " preview " + config.string() + " --out " + pages.string() + " --host " +
                         UPT_SAMPLE_DIR + "/host.json --today 2026-01-05 >/dev/null")
                            .c_str()),
            0);
  Screenshot png;
  ASSERT_TRUE(Render(browser, pages / "hd-newbanner-8-1-1.html", "520,100", dir.path(), png));
  ASSERT_GE(png.width(), 468);
  EXPECT_GT(png.DarkPixels(300, 40, 400, 56), 20) << "the close description at 300,40";
  EXPECT_EQ(png.DarkPixels(425, 40, 468, 60), 0) << "nothing beside the description's end";
  EXPECT_GT(png.DarkPixels(300, 18, 452, 42), 20) << "the captions at the right edge, centred";
}

}  // namespace
}  // namespace upt
