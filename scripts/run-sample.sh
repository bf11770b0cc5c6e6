#!/usr/bin/env bash
# The main job: builds the library and the sample host, writes the sample
# configuration and runs the host on it with logging switched on.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ZVXPP sample_host make_sample_config
bin=build/release/bin
"$bin/make_sample_config" "$bin/popconfig.upt"
rm -f "$bin/libZVXPP.log"
"$bin/sample_host" /formdebuglog
