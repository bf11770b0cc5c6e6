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
/* Whether the promotion is to be shown. The first call with a configuration
 * clears the marks its needs name for deletion, then chooses the first node
 * whose needs admit the host; the choice holds until PM_UnLoad. */
ZVXPP_API ZvxBool PM_IsShow(void);
/* Whether the small tip is to be shown; false until PM_IsShow chose a node. */
ZVXPP_API ZvxBool PM_IsShowTip(void);

/* Content of the chosen node. `nType` packs the content kind (bits 0-7),
 * the sub-index (bits 8-15) and, for custom-text fonts, the item index
 * (bits 16-23); the low byte of `flag4` is the host's fourth selector.
 * On success *list receives a new list, which the host frees with
 * PM_FreeList; on failure *list is left as it was.
 *   PM_GetImage: "pData", "nLen", "nWidth", "nLeft", "nTop".
 *     pData points to nLen image file bytes, valid until PM_UnLoad.
 *   PM_GetText: "pText", "nLen", "nMaxWidth", "nLeft", "nTop", "nPos",
 *     "nAlign", "nOffset". pText points to nLen bytes of UTF-16LE text
 *     followed by a zero character.
 *   PM_GetFont: "nNormalColor", "nHoverColor", "nDownColor", "nFontSize",
 *     "nBold", "nUnderline", "nItalic", "szFontName" (zero-terminated).
 *     pText and szFontName stay valid until the next text or font request.
 * Addresses are signed decimal texts, 0 for none. */
ZVXPP_API ZvxBool PM_GetImage(ZvxList** list, int32_t flag4, int32_t nType);
ZVXPP_API ZvxBool PM_GetText(ZvxList** list, int32_t flag4, int32_t nType);
ZVXPP_API ZvxBool PM_GetFont(ZvxList** list, int32_t flag4, int32_t nType);
/* Frees a list returned by a PM_ call and sets *list to NULL. */
ZVXPP_API void PM_FreeList(ZvxList** list);
/* The promotion's switch value for `nType` (0 without a choice). */
ZVXPP_API int32_t PM_GetPromSwitch(int32_t nType);
/* The URL to open and the statistics text to submit, with "*" replaced by
 * "icon" (nType 1) or "tip". The text stays valid until the next call of
 * the same function; "" without a choice. */
ZVXPP_API const ZvxChar* PM_GetUrl(int32_t nType);
ZVXPP_API const ZvxChar* PM_GetStat(int32_t nType);

/* Records on the chosen need: show (with the process id), click, tip
 * close and delete marks are written, show and click marks read back.
 * False without a choice. */
ZVXPP_API ZvxBool PM_WriteShowW(int32_t nType);
ZVXPP_API ZvxBool PM_WriteClickedW(int32_t nType);
ZVXPP_API ZvxBool PM_ReadShowR(int32_t nType);
ZVXPP_API ZvxBool PM_ReadClickedR(int32_t nType);
ZVXPP_API ZvxBool PM_WriteDeleteW(int32_t nType);
ZVXPP_API ZvxBool PM_WriteMiniTipCloseW(int32_t nType);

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
