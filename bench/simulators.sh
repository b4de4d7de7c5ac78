#!/usr/bin/env bash
# Speed of the two run tools, in executed instructions per second, on a
# long-running program: recursive Fibonacci numbers (fib(27) is some 13
# million target instructions). Run on demand, on a quiet machine:
#   bench/simulators.sh [N]      (N: the argument of fib, default 27)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$top/build-bench-sim}"
n="${1:-27}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCOMPILE_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target compile t3run icoderun >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/fib.c" <<SRC
fib(n) {
  if (n < 2) return n;
  else return fib(n - 1) + fib(n - 2);
}
main() { print(fib($n), "\n"); }
SRC
(cd "$work" && "$build/compile" fib.c)

# Best of five runs: instructions from --stats, seconds from the clock.
measure() {
  local tool="$1" file="$2" best="" count=""
  for _ in 1 2 3 4 5; do
    local start end stats
    start=$(date +%s.%N)
    stats=$("$tool" --stats --steps 0 "$file" 2>&1 >/dev/null)
    end=$(date +%s.%N)
    count=$(printf '%s\n' "$stats" | grep -Eo 'instructions[^0-9]*[0-9]+' | grep -Eo '[0-9]+$' | head -n 1)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  awk -v name="$(basename "$tool")" -v n="$count" -v t="$best" \
    'BEGIN { printf "%-9s %12d instructions  %8.4f s  %8.1f M instructions/s\n", name, n, t, n / t / 1e6 }'
}

echo "fib($n), best of 5 runs, whole process:"
measure "$build/machines/t3run" "$work/fib.t3"
measure "$build/machines/icoderun" "$work/fib.out"
