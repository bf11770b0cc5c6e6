#!/usr/bin/env bash
# The main job: builds the library and the sample host, writes the sample
# configuration and runs the host on it twice with logging switched on. The
# first run shows the promotion and records the show in the mark folder; the
# second run finds the mark and the show-once rule holds the promotion back.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ZVXPP sample_host make_sample_config
bin=build/release/bin
"$bin/make_sample_config" "$bin/popconfig.upt"
export ZVXPP_SAMPLE_DATA="$PWD/$bin/sample-data"
rm -rf "$ZVXPP_SAMPLE_DATA"
for run in first second; do
  echo "==== $run run"
  rm -f "$bin/libZVXPP.log"
  "$bin/sample_host" /formdebuglog
done
