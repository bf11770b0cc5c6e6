// The records the HD content operations fill for the host. The initialisers
// are the initial values the exports set before a request; a field that an
// operation does not set keeps its value.
#pragma once

#include <cstdint>

namespace zvxpp {

// The font name a font record names before any font was found.
inline constexpr char16_t kDefaultHdFontName[] = u"Tahoma";

// Images of a button in three states. Addresses point into the image store
// and stay valid until the engine is freed; null and 0 mean no image.
struct HdImageInfo {
  int32_t len_normal = 0;
  const uint8_t* img_normal = nullptr;
  int32_t len_hover = 0;
  const uint8_t* img_hover = nullptr;
  int32_t len_press = 0;
  const uint8_t* img_press = nullptr;
};

struct HdBannerInfo {
  int32_t len_bg = 0;
  const uint8_t* img_bg = nullptr;
  int32_t left_c = 0;
  int32_t right_c = 0;
  int32_t type = 0;
  bool auto_top = true;
  int32_t top = 0;
  int32_t right = 0;
  bool show_enter_code = false;
  int32_t top2 = 0;
  HdImageInfo* button_images = nullptr;  // the caller's record, or none
  int32_t left_s = 0;
  bool auto_top_s = true;
  int32_t top_t = 0;
  int32_t top_d = 0;

  // Every field back to its initial value, and the caller's button images
  // too; `button_images` itself is kept.
  void Reset() {
    HdImageInfo* images = button_images;
    *this = HdBannerInfo();
    button_images = images;
    if (button_images != nullptr) *button_images = HdImageInfo();
  }
};

struct HdNewBannerInfo : HdBannerInfo {
  int32_t type_close = 0;
  bool auto_top_close = true;
  int32_t top_close = 0;
  int32_t right_close = 0;
  HdImageInfo* close_images = nullptr;  // the caller's record, or none
  int32_t left_description_close = 0;
  int32_t top_description_close = 0;
  bool auto_top_description_close = true;
};

struct HdFontInfo {
  uint32_t normal_color = 0;
  uint32_t hover_color = 0;
  uint32_t down_color = 0;
  int32_t font_size = -11;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  // Zero-terminated; the library's constant text, or the engine's font
  // name buffer once a font request ran.
  const char16_t* font_name = kDefaultHdFontName;
  int32_t underline_type = 0;
};

}  // namespace zvxpp
