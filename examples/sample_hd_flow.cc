/*
 * Runs the HD slots through the engine twice. After loading it asks which of the icon, banner and
 * new banner slots show and in which round, prints each shown slot's images, fonts, texts, URL and
 * statistics, then records a show for each shown slot and a click on the icon. It then unloads and
 * loads again so the engine rereads the marks, and reports the slots whose round changed and the
 * icon's content now. Slot types 1 to 3 index both kSlotNames and the round arrays; index 0 is
 * unused.
 */
#include "sample_hd_flow.h"

#include <array>
#include <cstdio>
#include <string>

namespace zvxpp_host {
namespace {

// Index 0 stays empty so slot types 1 to 3 pick their names directly.
constexpr std::array<const char*, 4> kSlotNames = {"", "icon", "banner", "new banner"};

// Prints a result list; image addresses are left out (their sizes are the
// "len_" lines), the font name is shown as text. Frees the list.
void PrintList(const Api& api, const char* title, ZvxList*& list) {
  std::printf("    %s:", title);
  for (int32_t i = 0; i < api.NVL_Count(list); ++i) {
    const std::string line = Narrow(api.NVL_Get(list, i));
    if (line.rfind("img_", 0) == 0) continue;
    if (line.rfind("szFontName=", 0) == 0) {
      // This line carries the text's address as a decimal number after the 11-character prefix
      // "szFontName="; it is turned back into a pointer and read as text.
      const auto* name = reinterpret_cast<const ZvxChar*>(static_cast<intptr_t>(std::stoll(line.substr(11))));
      std::printf(" szFontName=\"%s\"", Narrow(name).c_str());
      continue;
    }
    std::printf(" %s", line.c_str());
  }
  std::printf("\n");
  // The list is freed here, so callers reuse the variable only after the next request fills it.
  api.HD_FreeList(&list);
}

// Asks the three slot questions; answers the round of each slot (-1: none).
std::array<int32_t, 4> AskSlots(const HdApi& hd) {
  const bool shown[4] = {false, hd.HD_IsShowIcon() != 0, hd.HD_IsShowBanner() != 0, hd.HD_IsShowNewBanner() != 0};
  std::array<int32_t, 4> rounds{};
  for (int32_t type = 1; type <= 3; ++type) {
    // A slot that is not shown gets -1, so every later check of greater than 0 skips it.
    rounds[type] = shown[type] ? hd.HD_GetCurrentPopWindowRound(type) : -1;
    if (shown[type]) {
      std::printf("  %s: shows, round %d, clicked state %d\n", kSlotNames[type], rounds[type],
                  hd.HD_GetClickedState(type));
    } else {
      std::printf("  %s: not shown\n", kSlotNames[type]);
    }
  }
  return rounds;
}

void PrintContent(const Api& api, const HdApi& hd, const std::array<int32_t, 4>& rounds) {
  ZvxList* list = nullptr;
  if (rounds[1] > 0) {
    hd.HD_GetIcon(&list, 0);
    PrintList(api, "icon images", list);
  }
  if (rounds[2] > 0) {
    hd.HD_GetBanner(&list, 0);
    PrintList(api, "banner", list);
  }
  if (rounds[3] > 0) {
    hd.HD_GetNewBanner(&list, 0);
    PrintList(api, "new banner", list);
  }
  for (int32_t kind = 0; kind <= 9; ++kind) {
    if (hd.HD_GetFontInfo(&list, 0, kind, 0)) {
      PrintList(api, ("font " + std::to_string(kind)).c_str(), list);
    } else {
      // A refused request's list is freed too before the same variable is reused.
      api.HD_FreeList(&list);
    }
  }
  for (int32_t kind = 0; kind <= 10; ++kind) {
    const std::string text = Narrow(hd.HD_GetText(kind, 0));
    if (!text.empty()) std::printf("    text %d: %s\n", kind, text.c_str());
  }
  for (int32_t type = 1; type <= 3; ++type) {
    if (rounds[type] <= 0) continue;
    std::printf("    %s url: %s\n", kSlotNames[type], Narrow(hd.HD_GetUrl(type)).c_str());
    std::printf("    %s stat: %s\n", kSlotNames[type], Narrow(hd.HD_GetStat(type)).c_str());
  }
}

}  // namespace

bool RunHdFlow(const Library& library, const Api& api, ZvxList* description, const ZvxChar* path) {
  const HdApi hd(library);
  std::printf("HD flow:\n");
  if (!api.HD_LoadConfig(path, description)) {
    std::printf("  HD_LoadConfig failed\n");
    api.HD_UnLoad();
    return false;
  }
  const std::array<int32_t, 4> before = AskSlots(hd);
  PrintContent(api, hd, before);
  for (int32_t type = 1; type <= 3; ++type) {
    if (before[type] > 0) std::printf("  shown %s recorded: %d\n", kSlotNames[type], hd.HD_WriteShowW(type));
  }
  // Only the icon's click is written, so the reload can show a changed round for that slot.
  if (before[1] > 0) std::printf("  click on the icon recorded: %d\n", hd.HD_WriteClickedW(1));

  // The engine loaded again, as a later run of the host would: it reads the
  // marks just written.
  api.HD_UnLoad();
  std::printf("HD flow, the engine loaded again in the same run:\n");
  api.HD_LoadConfig(path, description);
  const std::array<int32_t, 4> after = AskSlots(hd);
  for (int32_t type = 1; type <= 3; ++type) {
    // Only slots whose round differs are printed, a change to or from -1 included.
    if (before[type] != after[type]) {
      std::printf("  changed: %s round %d -> %d\n", kSlotNames[type], before[type], after[type]);
    }
  }
  if (after[1] > 0) {
    ZvxList* list = nullptr;
    hd.HD_GetIcon(&list, 0);
    PrintList(api, "icon images now", list);
    std::printf("    icon text now: %s\n", Narrow(hd.HD_GetText(0, 0)).c_str());
  }
  api.HD_UnLoad();
  return true;
}

}  // namespace zvxpp_host
