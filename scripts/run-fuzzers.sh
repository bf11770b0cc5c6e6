#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan), replays the kept
# regression inputs and the kept corpus (fuzz/regressions/<target>/,
# fuzz/corpus/<target>/), then runs every target for a bounded time on those
# and on seeds written by the test fixture builders. Fails on any crash, sanitizer
# report, leak, timeout or memory use over the limit.
#
#   ZVXPP_FUZZ_SECONDS  run time per target (default 60)
set -euo pipefail
shopt -s nullglob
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
# upt's JSON reader starts from upt's own dumps of the configuration seeds
# (when upt is built: ZVXPP_BUILD_UPT).
mkdir -p "$work/seeds/upt_json_fuzzer"
if [[ -x $bin/upt ]]; then
  for seed in "$work/seeds/config_parse_fuzzer"/*; do
    "$bin/upt" dump "$seed" -o "$work/seeds/upt_json_fuzzer/$(basename "$seed").json" 2>/dev/null || true
  done
fi

status=0
for target in "$bin"/*_fuzzer; do
  name=$(basename "$target")
  kept=(fuzz/regressions/"$name"/* fuzz/corpus/"$name"/*)
  if ((${#kept[@]})); then
    echo "-- $name: replaying ${#kept[@]} kept inputs"
    "$target" "${limits[@]}" "${kept[@]}" >"$work/$name-replay.log" 2>&1 || {
      tail -n 60 "$work/$name-replay.log"
      status=1
    }
  fi
  extra=()
  [[ -f fuzz/$name.dict ]] && extra+=(-dict="fuzz/$name.dict")
  [[ -d fuzz/corpus/$name ]] && corpus_dirs=(fuzz/corpus/"$name") || corpus_dirs=()
  echo "-- $name: fuzzing for ${seconds}s"
  mkdir -p "$work/corpus/$name"
  if ! "$target" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      ${extra[@]+"${extra[@]}"} -artifact_prefix="$artifacts/$name-" \
      "$work/corpus/$name" ${corpus_dirs[@]+"${corpus_dirs[@]}"} "$work/seeds/$name" >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log"
    echo "$name failed; the input is in $artifacts/ (keep it in fuzz/regressions/$name/ once fixed)"
    status=1
  else
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$name.log" || true
  fi
done
exit $status
