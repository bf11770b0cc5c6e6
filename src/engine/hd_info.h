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
struct THdImageInfo {
  int32_t len_normal = 0;
  const uint8_t* img_normal = nullptr;
  int32_t len_hover = 0;
  const uint8_t* img_hover = nullptr;
  int32_t len_press = 0;
  const uint8_t* img_press = nullptr;
};

struct THdBannerInfo {
  int32_t len_bg = 0;
  const uint8_t* img_bg = nullptr;
  int32_t nLeftC = 0;
  int32_t nRightC = 0;
  int32_t nType = 0;
  bool bAutoTop = true;
  int32_t nTop = 0;
  int32_t nRight = 0;
  bool bShowEnterCode = false;
  int32_t nTop2 = 0;
  THdImageInfo* pBtnImages = nullptr;  // the caller's record, or none
  int32_t nLeftS = 0;
  bool bAutoTopS = true;
  int32_t nTopT = 0;
  int32_t nTopD = 0;

  // Every field back to its initial value, and the caller's button images
  // too; `pBtnImages` itself is kept.
  void Reset() {
    THdImageInfo* images = pBtnImages;
    *this = THdBannerInfo();
    pBtnImages = images;
    if (pBtnImages != nullptr) *pBtnImages = THdImageInfo();
  }
};

struct THdNewBannerInfo : THdBannerInfo {
  int32_t nTypeClose = 0;
  bool bAutoTopClose = true;
  int32_t nTopClose = 0;
  int32_t nRightClose = 0;
  THdImageInfo* pCloseImages = nullptr;  // the caller's record, or none
  int32_t nLeftDescClose = 0;
  int32_t nTopDescClose = 0;
  bool bAutoTopDescClose = true;
};

struct THdFontInfo {
  uint32_t nNormalColor = 0;
  uint32_t nHoverColor = 0;
  uint32_t nDownColor = 0;
  int32_t nFontSize = -11;
  bool bBold = false;
  bool bUnderline = false;
  bool bItalic = false;
  // Zero-terminated; the library's constant text, or the engine's font
  // name buffer once a font request ran.
  const char16_t* szFontName = kDefaultHdFontName;
  int32_t nUnderlineType = 0;
};

}  // namespace zvxpp
