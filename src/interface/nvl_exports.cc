// The name=value list functions of the C ABI.
#include <limits>

#include "interface/boundary.h"
#include "interface/name_value_list.h"
#include "zvxpp/zvxpp.h"

using zvxpp::Guarded;
using zvxpp::GuardedVoid;

extern "C" {

// The list is made with new and belongs to the host until it is passed to NVL_Free; nullptr is the
// fallback value handed to Guarded.
ZVXPP_API ZvxList* NVL_Create(void) {
  return Guarded<ZvxList*>(nullptr, [] { return new ZvxList(); });
}

// Only lists from NVL_Create belong here; delete on a null pointer does nothing.
ZVXPP_API void NVL_Free(ZvxList* list) { delete list; }

ZVXPP_API void NVL_Add(ZvxList* list, const ZvxChar* line) {
  GuardedVoid([&] {
    // The line is stored as given, with no '=' or duplicate check, unlike NVL_SetValue; a NULL
    // line becomes an empty one.
    if (list != nullptr) list->lines.emplace_back(zvxpp::TextFromHost(line));
  });
}

ZVXPP_API void NVL_SetValue(ZvxList* list, const ZvxChar* name, const ZvxChar* value) {
  GuardedVoid([&] {
    if (list != nullptr) zvxpp::SetValue(*list, zvxpp::TextFromHost(name), zvxpp::TextFromHost(value));
  });
}

ZVXPP_API int32_t NVL_Count(const ZvxList* list) {
  if (list == nullptr) return 0;
  size_t count = list->lines.size();
  // A size above INT32_MAX is reported as INT32_MAX instead of wrapping negative in the cast.
  return count > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                          : static_cast<int32_t>(count);
}

ZVXPP_API const ZvxChar* NVL_Get(const ZvxList* list, int32_t index) {
  if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->lines.size()) return nullptr;
  // The pointer is good only while that line and the list's storage stay unchanged.
  return list->lines[static_cast<size_t>(index)].c_str();
}

ZVXPP_API const ZvxChar* NVL_Value(const ZvxList* list, const ZvxChar* name) {
  // Static, so the empty text handed out outlives the call.
  static const ZvxChar kEmpty[1] = {0};
  if (list == nullptr) return kEmpty;
  return Guarded<const ZvxChar*>(kEmpty, [&]() -> const ZvxChar* {
    auto index = zvxpp::FindName(*list, zvxpp::TextFromHost(name));
    if (!index) return kEmpty;
    const std::u16string& line = list->lines[*index];
    // For "Size=12" this points at "12"; a line without '=' gives npos + 1, which wraps to 0, so
    // the whole line.
    return line.c_str() + line.find(u'=') + 1;
  });
}

}  // extern "C"
