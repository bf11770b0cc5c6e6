// Sanitizer defaults shared by every fuzz target (ASAN_OPTIONS still
// overrides them).
//
// quarantine_size_mb: freed memory is held back 16 MB deep before reuse
// (default 256 MB). An input allocates well under a megabyte to a few
// megabytes, so a stale pointer into an earlier input's memory is still
// caught many inputs later; the smaller quarantine keeps a run's memory far
// inside the 512 MB limit the runs enforce and spares each fresh page's
// first-touch fault while it fills.
//
// malloc_context_size: allocation and free stacks are kept 16 frames deep
// (default 30). Recording them is much of what an allocation costs under
// ASan; 16 frames reach from the allocation through the parser's or the
// engine's functions to their entry (an export is 16 to 25 frames up).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=16"; }
