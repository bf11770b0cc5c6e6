#!/usr/bin/env bash
# The main job: builds the library, the sample host and the authoring tool,
# builds the sample configuration from its JSON source (examples/sample) and
# runs the host on it twice with logging switched on. The first run shows the
# promotion and records the show in the mark folder; the second run finds the
# mark and the show-once rule holds the promotion back. Then `upt explain`
# shows why each slot chose what it chose for the sample host, and
# `upt simulate` plays a week of that host with the user actions in
# examples/sample/week.txt.
#
#   scripts/run-sample.sh             the Linux library and host
#   scripts/run-sample.sh --windows   ZVXPP.dll and the Windows host under wine64
set -euo pipefail
cd "$(dirname "$0")/.."
windows=0
case "${1:-}" in
  "") ;;
  --windows) windows=1 ;;
  *) echo "usage: scripts/run-sample.sh [--windows]" >&2; exit 2 ;;
esac
# Only what this job needs: no test frameworks, no Windows tool chain unless asked.
if ((windows)); then
  scripts/install-deps.sh --sample --windows
else
  scripts/install-deps.sh --sample
fi
# The tool runs natively in both cases.
cmake --preset sample >/dev/null
if ((windows)); then
  cmake --build --preset sample -j "$(nproc)" --target upt
  cmake --preset sample-mingw >/dev/null
  cmake --build --preset sample-mingw -j "$(nproc)"
  bin=build/sample-mingw/bin
  export ZVXPP_WINEPREFIX="$PWD/build/sample-mingw/wineprefix"
  host=(cmake/wine-run.sh "$bin/sample_host.exe")
  log="$bin/ZVXPP.log"
  # The Windows host keeps its marks in "sample-data" beside itself.
  unset ZVXPP_SAMPLE_DATA
else
  cmake --build --preset sample -j "$(nproc)"
  bin=build/sample/bin
  host=("$bin/sample_host")
  log="$bin/libZVXPP.log"
  export ZVXPP_SAMPLE_DATA="$PWD/$bin/sample-data"
fi
upt=build/sample/bin/upt
sample=examples/sample
"$upt" build "$sample/config.json" -o "$bin/popconfig.upt"
echo "built $bin/popconfig.upt from $sample/config.json"
rm -rf "$bin/sample-data"
for run in first second; do
  echo "==== $run run"
  rm -f "$log"
  "${host[@]}" /formdebuglog
done
echo "==== upt explain (a first run of the sample host)"
"$upt" explain "$bin/popconfig.upt" --host "$sample/host.json"
echo "==== upt simulate: 7 days of the sample host"
"$upt" simulate "$bin/popconfig.upt" --host "$sample/host.json" --days 7 --script "$sample/week.txt"
