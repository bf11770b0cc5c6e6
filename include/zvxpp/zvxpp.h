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
/* Whether the promotion is to be shown. Until a node is chosen, every call
 * with a configuration first clears the marks its needs name for deletion,
 * then walks the nodes for the first one whose needs admit the host; once
 * one is chosen, the choice holds until PM_UnLoad and later calls answer at
 * once. */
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
 * "icon" (nType 1) or "tip"; "" without a choice. Each function keeps its
 * own text: it stays valid until the next call of the same function or
 * PM_UnLoad, so a PM_GetStat does not end the text of a PM_GetUrl. */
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
/* Writes one line to the log through the HD engine; nothing without one. */
ZVXPP_API void HD_WriteLog(const ZvxChar* text);

/* Slot types (nType): 1 icon, 2 banner, 3 new banner. Before the first
 * HD_LoadConfig and after HD_UnLoad the queries answer 0 (false), the round
 * -1, the texts "". */

/* Whether the slot shows. The first query walks the configuration and fills
 * every open slot; icon and banner keep their choice until HD_UnLoad, the new
 * banner is chosen afresh at every HD_IsShowNewBanner. */
ZVXPP_API ZvxBool HD_IsShowIcon(void);
ZVXPP_API ZvxBool HD_IsShowBanner(void);
ZVXPP_API ZvxBool HD_IsShowNewBanner(void);
/* Round of the slot's chosen promotion; -1 when none. */
ZVXPP_API int32_t HD_GetCurrentPopWindowRound(int32_t nType);
/* The slot's close behaviour, 0 or 1; 0 when none. */
ZVXPP_API int32_t HD_GetClickedState(int32_t nType);

/* The list functions always store a new list in *list (unless list is NULL),
 * to be freed with HD_FreeList, holding the lines below in this order;
 * without content the initial values (0, "True" for bAutoTop fields, "False"
 * for other b fields). "img_" and "szFontName" values are decimal addresses
 * inside the library: images stay valid until HD_UnLoad, the font name until
 * the next HD_GetFontInfo. `flag4` is the host's fourth content selector.
 *   image lines: len_normal img_normal len_hover img_hover len_press img_press
 *   HD_GetIcon: the image lines
 *   HD_GetBanner: len_bg img_bg nLeftC nRightC nType bAutoTop nTop nRight
 *     bShowEnterCode nTop2, the image lines of the button, nLeftS bAutoTopS
 *     nTopT nTopD
 *   HD_GetNewBanner: the 20 banner lines, the close image lines
 *     (len_close_normal ... img_close_press), nTypeClose bAutoTopClose
 *     nTopClose nRightClose bAutoTopDescClose nTopDescClose nLeftDescClose
 *   HD_GetFontInfo: nNormalColor nHoverColor nDownColor nFontSize bBold
 *     bUnderline bItalic szFontName nUnderlineType
 */
ZVXPP_API void HD_GetIcon(ZvxList** list, int32_t flag4);
ZVXPP_API void HD_GetBanner(ZvxList** list, int32_t flag4);
ZVXPP_API void HD_GetNewBanner(ZvxList** list, int32_t flag4);
/* Font kind nType: 0 banner title, 1 banner description, 2 banner button,
 * 3 banner entry code, 4 to 7 the same for the new banner, 8 its close
 * caption, 9 its close description; dIndex picks the font of a title or
 * description. Returns whether a font was found; the list is there anyway,
 * naming "Tahoma" when none was. */
ZVXPP_API ZvxBool HD_GetFontInfo(ZvxList** list, int32_t flag4, int32_t nType, int32_t dIndex);

/* Texts, valid until the next HD_GetText, HD_GetUrl or HD_GetStat.
 * Text kind ch: 0 icon caption; banner 1 title, 2 description, 3 button,
 * 4 entry code; new banner 5 title, 6 description, 7 button, 8 entry code,
 * 9 close caption, 10 close description. */
ZVXPP_API const ZvxChar* HD_GetText(int32_t ch, int32_t flag4);
/* The slot's URL with the host's parameters filled in. */
ZVXPP_API const ZvxChar* HD_GetUrl(int32_t nType);
/* The slot's statistics text. */
ZVXPP_API const ZvxChar* HD_GetStat(int32_t nType);

/* Records of what the user did with the slot's promotion, written into the
 * mark files the configuration names; true when a mark was written (or, for
 * the reads, exists). */
ZVXPP_API ZvxBool HD_WriteShowW(int32_t nType);
ZVXPP_API ZvxBool HD_WriteClickedW(int32_t nType);
ZVXPP_API ZvxBool HD_ReadShowR(int32_t nType);
ZVXPP_API ZvxBool HD_ReadClickedR(int32_t nType);
ZVXPP_API ZvxBool HD_WriteDeleteW(int32_t nType);
ZVXPP_API ZvxBool HD_WriteNewBannerCloseW(int32_t nType);
ZVXPP_API ZvxBool HD_ReadNewBannerCloseR(int32_t nType);

#ifdef __cplusplus
}
#endif

#endif /* ZVXPP_ZVXPP_H_ */
