#!/usr/bin/env bash
# Installs the Debian packages a fresh machine lacks (run as root).
#
#   scripts/install-deps.sh                      everything the tests need
#   scripts/install-deps.sh --sample             the main job: library, sample host, upt
#   scripts/install-deps.sh --sample --windows   the main job under wine64 as well
set -euo pipefail
# The library, the sample host and upt (native release build, no tests).
sample=(
  cmake ninja-build g++
  libssl-dev libutfcpp-dev
  libcli11-dev nlohmann-json3-dev
)
# The Windows build and wine64 to run it.
windows=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64)
# The test builds: GoogleTest (packaged natively, sources for MinGW),
# benchmarks, fuzzers, the naming check, the consumer test's pkg-config,
# upt's image and browser tests and its schema check.
tests=(
  pkg-config
  googletest libgtest-dev libbenchmark-dev libinih-dev
  libpng-dev
  clang libclang-rt-14-dev clang-tidy
  chromium-headless-shell python3-jsonschema
)
packages=()
case "$*" in
  "") packages=("${sample[@]}" "${windows[@]}" "${tests[@]}") ;;
  --sample) packages=("${sample[@]}") ;;
  "--sample --windows" | "--windows --sample") packages=("${sample[@]}" "${windows[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [--sample [--windows]]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
