#!/usr/bin/env bash
# Speed of the two run tools on a long-running program, recursive Fibonacci
# numbers (fib(27) is some 13 million target instructions), and their start:
#   - executed instructions per second, best of five whole-process runs;
#   - native instructions per simulated instruction, counted by callgrind
#     (whole process, --steps 0), when valgrind is installed;
#   - the start: 500 runs of a program that prints one number, against 500
#     runs of /bin/true.
# Run on demand, on a quiet machine:
#   bench/simulators.sh [N]      (N: the argument of fib, default 27)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$top/build-bench-sim}"
n="${1:-27}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCOMPILE_TESTS=OFF >/dev/null
cmake --build "$build" -j8 --target compile t3run icoderun >/dev/null
t3run="$build/machines/t3run"
icoderun="$build/machines/icoderun"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/fib.c" <<SRC
fib(n) {
  if (n < 2) return n;
  else return fib(n - 1) + fib(n - 2);
}
main() { print(fib($n), "\n"); }
SRC
echo 'main() { print(1); }' > "$work/one.c"
(cd "$work" && "$build/compile" fib.c && "$build/compile" one.c)

instructions_of() {
  "$@" 2>&1 >/dev/null | grep -Eo 'instructions [0-9]+' | grep -Eo '[0-9]+'
}

# Best of five runs: instructions from --stats, seconds from the clock.
measure() {
  local tool="$1" file="$2" best="" count
  count=$(instructions_of "$tool" --stats --steps 0 "$file")
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$tool" --steps 0 "$file" >/dev/null
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  awk -v name="$(basename "$tool")" -v n="$count" -v t="$best" \
    'BEGIN { printf "%-9s %12d instructions  %8.4f s  %8.1f M instructions/s\n", name, n, t, n / t / 1e6 }'
}

# Native instructions (callgrind's Ir of the whole process) per simulated one.
per_instruction() {
  local tool="$1" file="$2" count ir
  count=$(instructions_of "$tool" --stats --steps 0 "$file")
  ir=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$tool" --steps 0 "$file" 2>&1 >/dev/null |
       grep -Eo 'Collected : [0-9]+' | grep -Eo '[0-9]+')
  awk -v name="$(basename "$tool")" -v n="$count" -v ir="$ir" \
    'BEGIN { printf "%-9s %12d native instructions  %10d simulated  %6.2f per simulated instruction\n", name, ir, n, ir / n }'
}

# Seconds for 500 runs of a command.
five_hundred() {
  local start end
  start=$(date +%s.%N)
  for _ in $(seq 500); do "$@" >/dev/null; done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

echo "fib($n), best of 5 runs, whole process:"
measure "$t3run" "$work/fib.t3"
measure "$icoderun" "$work/fib.out"
if command -v valgrind >/dev/null; then
  echo "callgrind, fib($n), --steps 0:"
  per_instruction "$t3run" "$work/fib.t3"
  per_instruction "$icoderun" "$work/fib.out"
fi
echo "start, 500 runs of print(1) (best of 3), against /bin/true:"
for what in true t3run icoderun; do
  best=""
  for _ in 1 2 3; do
    case $what in
      true) t=$(five_hundred /bin/true) ;;
      t3run) t=$(five_hundred "$t3run" "$work/one.t3") ;;
      icoderun) t=$(five_hundred "$icoderun" "$work/one.out") ;;
    esac
    best=$(awk -v t="$t" -v b="$best" 'BEGIN { print (b == "" || t < b) ? t : b }')
  done
  [ "$what" = true ] && base="$best"
  awk -v name="$what" -v t="$best" -v b="$base" \
    'BEGIN { printf "%-9s %8.3f s  %5.2f times /bin/true\n", name, t, t / b }'
done
file "$t3run" "$icoderun" | sed 's/, BuildID[^,]*//'
