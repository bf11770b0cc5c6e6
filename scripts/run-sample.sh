#!/usr/bin/env bash
# The main job: builds the library, the sample host and the authoring tool,
# builds the sample configuration from its JSON source (examples/sample) and
# runs the host on it twice with logging switched on. The first run shows the
# promotion and records the show in the mark folder; the second run finds the
# mark and the show-once rule holds the promotion back. Then `upt explain`
# shows why each slot chose what it chose for the sample host, and
# `upt simulate` plays a week of that host with the user actions in
# examples/sample/week.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ZVXPP sample_host upt
bin=build/release/bin
sample=examples/sample
"$bin/upt" build "$sample/config.json" -o "$bin/popconfig.upt"
echo "built $bin/popconfig.upt from $sample/config.json"
export ZVXPP_SAMPLE_DATA="$PWD/$bin/sample-data"
rm -rf "$ZVXPP_SAMPLE_DATA"
for run in first second; do
  echo "==== $run run"
  rm -f "$bin/libZVXPP.log"
  "$bin/sample_host" /formdebuglog
done
echo "==== upt explain (a first run of the sample host)"
"$bin/upt" explain "$bin/popconfig.upt" --host "$sample/host.json"
echo "==== upt simulate: 7 days of the sample host"
"$bin/upt" simulate "$bin/popconfig.upt" --host "$sample/host.json" --days 7 --script "$sample/week.txt"
