#!/usr/bin/env bash
# The run session's single-step path against the run tools' loop, counted
# by callgrind: native instructions per simulated instruction of each mode
# of session_bench (the compile alone, counted by `load`, taken off), and
# each mode's ratio to the run loop. Counts, not times: any load will do.
#
#   bench/session_ratio.sh [N] [MODES]   N: the argument of fib (default 25);
#                                        MODES: default "run bare step"
#
# Builds session_bench into build-bench/ (Release, link-time optimisation).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$top/build-bench}"
n="${1:-25}"
modes="${2:-run bare step}"
command -v valgrind >/dev/null || { echo "session_ratio.sh: valgrind is not installed" >&2; exit 1; }
cmake -S "$top/bench" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target session_bench >/dev/null
bench="$build/session_bench"

# Instructions callgrind counts for one pass of a mode.
counted() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench" "$n" "$1" "$2" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf 'fib(%s), native instructions per simulated instruction (ratio to the run loop)\n' "$n"
printf '%-7s %12s' machine instructions
for mode in $modes; do printf ' %16s' "$mode"; done
printf '\n'
for machine in t3 icode; do
  load=$(counted load "$machine")
  simulated=$("$bench" "$n" run "$machine")
  run=$(( $(counted run "$machine") - load ))
  printf '%-7s %12s' "$machine" "$simulated"
  for mode in $modes; do
    cost=$(( $(counted "$mode" "$machine") - load ))
    awk -v c="$cost" -v r="$run" -v s="$simulated" 'BEGIN { printf " %8.2f (%4.2f)", c / s, c / r }'
  done
  printf '\n'
done
