// A host that loads the library, loads one configuration into both export
// families and returns from main with everything still loaded, as hosts
// usually end.
//
//   zvxpp_exit_host <library> <configuration> <report file> [switches...]
//
// Writes its peak resident memory in KiB into <report file> before it
// returns (0 where the system does not tell). Further arguments are only
// there to be seen on its command line ("/formdebuglog"). Exit code 0, 2 for
// bad arguments, 3 when the library cannot be loaded.
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "host_loader.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace {

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

long PeakResidentKib() {
#if defined(_WIN32)
  return 0;
#else
  struct rusage usage {};
  return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  // Never unloaded: the library leaves with the process.
  static zvxpp_host::Library* library = nullptr;
  try {
    library = new zvxpp_host::Library(argv[1]);
  } catch (const std::exception&) {
    return 3;
  }
  zvxpp_host::Api api(*library);
  const std::u16string config = Widen(argv[2]);
  ZvxList* description = api.NVL_Create();
  api.NVL_SetValue(description, u"nLicense", u"2");
  api.PM_LoadConfig(config.c_str(), description);
  api.HD_LoadConfig(config.c_str(), description);
  api.NVL_Free(description);
  std::ofstream(argv[3]) << PeakResidentKib() << "\n";
  return 0;
}
