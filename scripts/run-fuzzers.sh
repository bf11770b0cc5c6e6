#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan), replays the kept
# regression inputs, then runs every target for a bounded time on a seed
# corpus written by the test fixture builder. Fails on any crash, sanitizer
# report, leak, timeout or memory use over the limit.
#
#   ZVXPP_FUZZ_SECONDS  run time per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${ZVXPP_FUZZ_SECONDS:-60}
limits=(-rss_limit_mb=512 -malloc_limit_mb=512 -timeout=10)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
bin=build/fuzz/bin
artifacts=build/fuzz/artifacts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
"$bin/write_fuzz_seeds" "$work/seeds"

status=0
for target in "$bin"/*_fuzzer; do
  name=$(basename "$target")
  regressions=(fuzz/regressions/"$name"/*)
  if [[ -e ${regressions[0]} ]]; then
    echo "-- $name: ${#regressions[@]} regression inputs"
    "$target" "${limits[@]}" "${regressions[@]}" >"$work/$name-regressions.log" 2>&1 || {
      cat "$work/$name-regressions.log"
      status=1
    }
  fi
  echo "-- $name: fuzzing for ${seconds}s"
  mkdir -p "$work/corpus/$name"
  if ! "$target" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -dict=fuzz/config.dict -artifact_prefix="$artifacts/$name-" \
      "$work/corpus/$name" "$work/seeds" >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log"
    echo "$name failed; the input is in $artifacts/ (keep it in fuzz/regressions/$name/ once fixed)"
    status=1
  else
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$name.log" || true
  fi
done
exit $status
