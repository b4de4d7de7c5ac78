#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each of them for a while
# over its corpus:
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#   fuzz/run.sh --build-only
#
# SECONDS defaults to 30; TARGETs default to every target that was built
# (compile_bytes, compile_program, t3run_bytes, icoderun_bytes). Environment:
#   FUZZ_BUILD_DIR  build folder (default build-fuzz at the top of the repository)
#   FUZZ_JOBS       parallel processes per target (default 1); they share one
#                   working corpus and pick up each other's finds
#   FUZZ_SKIP_BUILD when 1, the targets are taken as built (by --build-only),
#                   so that runs of single targets can go side by side
# The saved corpus (fuzz/corpus/<target>) and the regression inputs
# (fuzz/regressions/<target>) are only read; new inputs go into
# $FUZZ_BUILD_DIR/work/<target>, crashes into $FUZZ_BUILD_DIR/artifacts/<target>,
# and the log of each process into $FUZZ_BUILD_DIR/logs. At the end the number
# of executions of each target is printed. The exit status is 1 when any
# target found a fault.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
seconds="${1:-30}"
shift || true
build_only=0
[ "$seconds" = "--build-only" ] && build_only=1
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
# Absolute, since the compile targets change their working directory.
mkdir -p "$build"
build="$(cd "$build" && pwd)"
jobs="${FUZZ_JOBS:-1}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz/run.sh needs clang++ with its libFuzzer runtime (Debian: clang libclang-rt-dev)" >&2
  exit 2
fi
if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$build" -j8 >/dev/null
fi
[ "$build_only" -eq 1 ] && exit 0

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for t in compile_bytes compile_program t3run_bytes icoderun_bytes; do
    [ -x "$build/$t" ] && targets+=("$t")
  done
fi

max_len_of() {
  case "$1" in
    compile_bytes) echo 12000 ;;
    compile_program) echo 4096 ;;
    *) echo 65536 ;;
  esac
}

mkdir -p "$build/logs"
status=0
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/work/$t" "$build/artifacts/$t" "$here/corpus/$t" "$here/regressions/$t"
  rm -f "$build/logs/$t".*.log
  for ((j = 1; j <= jobs; j++)); do
    "$build/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len="$(max_len_of "$t")" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t/" \
      "$build/work/$t" "$here/corpus/$t" "$here/regressions/$t" \
      >"$build/logs/$t.$j.log" 2>&1 &
    pids+=($!)
  done
  # Without parallel jobs, one target after the other.
  if [ "$jobs" -eq 1 ]; then
    wait "${pids[-1]}" || status=1
    pids=()
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

total=0
for t in "${targets[@]}"; do
  runs=0
  for log in "$build/logs/$t".*.log; do
    n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    if [ -z "$n" ]; then
      echo "$t: no final statistics in $log (a fault?)"; status=1; n=0
    fi
    if grep -qE '^==[0-9]+==ERROR|^SUMMARY: |deadly signal|Test unit written' "$log"; then
      echo "$t: FAULT, see $log"; status=1
    fi
    runs=$((runs + n))
  done
  printf '%-16s %14d executions\n' "$t" "$runs"
  total=$((total + runs))
done
printf '%-16s %14d executions\n' total "$total"
exit "$status"
