/* A host in plain C that links the installed library: builds a host
 * description, asks both families to load a configuration that does not
 * exist, and checks the failure values. Prints "consumer ok" on success. */
#include <stdio.h>

#include <zvxpp/zvxpp.h>

static const ZvxChar kPath[] = {'n', 'o', '-', 's', 'u', 'c', 'h', '.', 'u', 'p', 't', 0};
static const ZvxChar kLine[] = {'n', 'L', 'i', 'c', 'e', 'n', 's', 'e', '=', '1', 0};
static const ZvxChar kName[] = {'n', 'L', 'i', 'c', 'e', 'n', 's', 'e', 0};

int main(void) {
  ZvxList* list = NVL_Create();
  NVL_Add(list, kLine);
  const ZvxChar* value = NVL_Value(list, kName);
  int ok = NVL_Count(list) == 1 && value != NULL && value[0] == '1' && value[1] == 0;
  ok = ok && PM_LoadConfig(kPath, list) == 0 && HD_LoadConfig(kPath, list) == 0;
  PM_UnLoad();
  HD_UnLoad();
  NVL_Free(list);
  puts(ok ? "consumer ok" : "consumer FAILED");
  return ok ? 0 : 1;
}
