// Sanitizer defaults shared by every fuzz target (ASAN_OPTIONS still
// overrides them). The quarantine of freed memory is kept to 64 MB so that a
// long run stays well inside the 512 MB memory limit the runs enforce: the
// default of 256 MB alone would take half of it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }
