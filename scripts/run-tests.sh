#!/usr/bin/env bash
# Builds both targets and runs both test suites (native with ASan and UBSan,
# the host tests again under ThreadSanitizer, Windows under wine64), then the
# fuzzers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
status=0

echo "== native (debug, ASan + UBSan)"
cmake --preset debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs" || status=1

echo "== names (clang-tidy, .clang-tidy)"
run-clang-tidy -p build/debug -j "$jobs" -quiet "^$PWD/(src|tools|tests|examples)/" >build/debug/clang-tidy.log 2>&1 || {
  grep -E "error:|warning:" build/debug/clang-tidy.log | sort -u
  echo "naming check failed; the whole report is in build/debug/clang-tidy.log"
  status=1
}

echo "== native host tests under ThreadSanitizer (both families on two threads)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan || status=1

echo "== 64-bit Windows (MinGW-w64, tests under wine64)"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
ctest --preset mingw || status=1

if [[ -x scripts/run-fuzzers.sh ]]; then
  echo "== fuzzers"
  scripts/run-fuzzers.sh || status=1
fi
exit $status
