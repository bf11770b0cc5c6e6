// The PM family's exports, resolved by name from a loaded library.
#pragma once

#include "host_loader.h"

namespace zvxpp_host {

// Each member points to the library export of the same name, typed from the global declaration
// through decltype, and is filled once at construction by Library::Get with the name as a string.
struct PmApi {
  // The macro turns each entry into an initializer, so ZVXPP_RESOLVE(PM_GetUrl) becomes
  // PM_GetUrl(lib.Get<decltype(::PM_GetUrl)>("PM_GetUrl")); it is undefined right after the
  // constructor, and members are initialized in declaration order, which this list follows.
  explicit PmApi(const Library& lib)
#define ZVXPP_RESOLVE(name) name(lib.Get<decltype(::name)>(#name))
      : ZVXPP_RESOLVE(PM_LoadConfig),
        ZVXPP_RESOLVE(PM_UnLoad),
        ZVXPP_RESOLVE(PM_IsShow),
        ZVXPP_RESOLVE(PM_IsShowTip),
        ZVXPP_RESOLVE(PM_GetImage),
        ZVXPP_RESOLVE(PM_GetText),
        ZVXPP_RESOLVE(PM_GetFont),
        ZVXPP_RESOLVE(PM_FreeList),
        ZVXPP_RESOLVE(PM_GetPromSwitch),
        ZVXPP_RESOLVE(PM_GetUrl),
        ZVXPP_RESOLVE(PM_GetStat),
        ZVXPP_RESOLVE(PM_WriteShowW),
        ZVXPP_RESOLVE(PM_WriteClickedW),
        ZVXPP_RESOLVE(PM_ReadShowR),
        ZVXPP_RESOLVE(PM_ReadClickedR),
        ZVXPP_RESOLVE(PM_WriteDeleteW),
        ZVXPP_RESOLVE(PM_WriteMiniTipCloseW) {
  }
#undef ZVXPP_RESOLVE

  decltype(::PM_LoadConfig)* PM_LoadConfig;
  decltype(::PM_UnLoad)* PM_UnLoad;
  decltype(::PM_IsShow)* PM_IsShow;
  decltype(::PM_IsShowTip)* PM_IsShowTip;
  decltype(::PM_GetImage)* PM_GetImage;
  decltype(::PM_GetText)* PM_GetText;
  decltype(::PM_GetFont)* PM_GetFont;
  decltype(::PM_FreeList)* PM_FreeList;
  decltype(::PM_GetPromSwitch)* PM_GetPromSwitch;
  decltype(::PM_GetUrl)* PM_GetUrl;
  decltype(::PM_GetStat)* PM_GetStat;
  decltype(::PM_WriteShowW)* PM_WriteShowW;
  decltype(::PM_WriteClickedW)* PM_WriteClickedW;
  decltype(::PM_ReadShowR)* PM_ReadShowR;
  decltype(::PM_ReadClickedR)* PM_ReadClickedR;
  decltype(::PM_WriteDeleteW)* PM_WriteDeleteW;
  decltype(::PM_WriteMiniTipCloseW)* PM_WriteMiniTipCloseW;
};

// Packs a content request's kind, sub-index and item index into nType.
constexpr int32_t ContentType(int32_t kind, int32_t sub = 0, int32_t item = 0) {
  // Kind takes bits 0 to 7, sub starts at bit 8 and item at bit 16, with no masking, so kind and
  // sub stay below 256; kind 4, sub 2 gives 4 | 512 = 516.
  return kind | (sub << 8) | (item << 16);
}

}  // namespace zvxpp_host
