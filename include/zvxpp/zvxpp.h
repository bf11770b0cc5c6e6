/*
 * ZVXPP: in-product promotion engine, host interface.
 *
 * Conventions:
 *  - Texts are zero-terminated UTF-16 (ZvxChar). Texts passed in are read
 *    only during the call.
 *  - Booleans are ZvxBool: 0 or 1.
 *  - A ZvxList is an ordered list of "name=value" lines shared with the host.
 *    The host creates the list that describes it (NVL_Create) and frees it
 *    (NVL_Free). Every list the library returns belongs to the host and is
 *    released with PM_FreeList or HD_FreeList, which take the address of the
 *    host's list variable and set it to NULL.
 *  - No call raises an error: failures come back as 0, false or an empty
 *    text and are explained in the log (host started with "/formdebuglog").
 *  - Each family (PM_, HD_) is called from one thread at a time.
 */
#ifndef ZVXPP_ZVXPP_H_
#define ZVXPP_ZVXPP_H_

#include <stdint.h>

#if defined(_WIN32)
#if defined(ZVXPP_BUILDING_LIBRARY)
#define ZVXPP_API __declspec(dllexport)
#else
#define ZVXPP_API __declspec(dllimport)
#endif
#else
#define ZVXPP_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
typedef char16_t ZvxChar;
extern "C" {
#else
typedef uint_least16_t ZvxChar;
#endif

typedef uint8_t ZvxBool;
typedef struct ZvxList ZvxList;

/* ---- name=value list ---------------------------------------------------- */

/* A new empty list, owned by the caller. */
ZVXPP_API ZvxList* NVL_Create(void);
/* Frees a list; NULL is ignored. */
ZVXPP_API void NVL_Free(ZvxList* list);
/* Appends one line as given (normally "name=value"). */
ZVXPP_API void NVL_Add(ZvxList* list, const ZvxChar* line);
/* Replaces the value of the first line named `name` (any case), or appends
 * "name=value" when there is none. */
ZVXPP_API void NVL_SetValue(ZvxList* list, const ZvxChar* name, const ZvxChar* value);
/* Number of lines; 0 for NULL. */
ZVXPP_API int32_t NVL_Count(const ZvxList* list);
/* Line `index` (from 0), valid until the list changes; NULL out of range. */
ZVXPP_API const ZvxChar* NVL_Get(const ZvxList* list, int32_t index);
/* Value of the first line named `name` (any case); "" when there is none.
 * Valid until the list changes. */
ZVXPP_API const ZvxChar* NVL_Value(const ZvxList* list, const ZvxChar* name);

/* ---- PM family ---------------------------------------------------------- */

/* Loads the configuration at `path` (NULL or "" for "popconfig.upt" beside
 * the host executable) on the first call, then takes over the host
 * description in `list` ("nPt", "nLicense", "nTrialDay", "nUsr", and
 * "sInsur", "sLan", "sVersion" as decimal addresses of UTF-16 texts).
 * Returns whether the configuration is loaded. */
ZVXPP_API ZvxBool PM_LoadConfig(const ZvxChar* path, const ZvxList* list);
/* Frees the PM engine with its configuration. */
ZVXPP_API void PM_UnLoad(void);
/* Frees a list returned by a PM_ call and sets *list to NULL. */
ZVXPP_API void PM_FreeList(ZvxList** list);

/* ---- HD family ---------------------------------------------------------- */

/* As PM_LoadConfig, for the HD family. A text member that is not an address
 * is taken from the list line's own text. */
ZVXPP_API ZvxBool HD_LoadConfig(const ZvxChar* path, const ZvxList* list);
/* Frees the HD engine with its configuration. */
ZVXPP_API void HD_UnLoad(void);
/* Frees a list returned by an HD_ call and sets *list to NULL. */
ZVXPP_API void HD_FreeList(ZvxList** list);
/* Writes one line to the log through the HD engine. */
ZVXPP_API void HD_WriteLog(const ZvxChar* text);

#ifdef __cplusplus
}
#endif

#endif /* ZVXPP_ZVXPP_H_ */
