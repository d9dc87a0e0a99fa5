#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs each for SECONDS
# (default 60) from its seed corpus in tests/fuzz/corpus/. Prints the
# executions each target reached; exits 1 when any target found a fault
# (its crashing input is kept in build-fuzz/findings/<target>/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

scripts/setup.sh fuzz
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" -DVELLMARK_FUZZ=ON -DVELLMARK_BUILD_TESTS=OFF \
  -DVELLMARK_BUILD_BENCHMARKS=OFF -DVELLMARK_BUILD_APP=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)"

# Images of at most 2048 x 2048: a larger one is a memory test, not a
# parsing one, and the runner's own memory report covers it.
export OPENCV_IO_MAX_IMAGE_PIXELS=4194304
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
summary=()
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  seeds="tests/fuzz/corpus/${name#fuzz_}"
  work="build-fuzz/corpus/$name"
  findings="build-fuzz/findings/$name"
  log="build-fuzz/$name.log"
  mkdir -p "$work" "$findings"
  echo "== $name: $seconds s"
  status=0
  "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "$seeds" >"$log" 2>&1 || status=$?
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)"
  summary+=("$name: $runs executions in $seconds s")
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
    tail -n 40 "$log"
  fi
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "Faults found by: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
echo "No fault found."
