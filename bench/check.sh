#!/usr/bin/env bash
# compile-check on many submissions against the same work done by a shell
# loop over the three tools:
#
#   bench/check.sh [BUILD_DIR] [SUBMISSIONS]
#
# BUILD_DIR is a Release build holding compile, machines/t3run,
# machines/icoderun and check/compile-check (default build/); SUBMISSIONS
# defaults to 1000. A ten-case exercise (sum(n), the sum of 1 to n, for ten
# values of n) and the submissions are generated into a fresh directory on
# /dev/shm (or $TMPDIR): nine in ten correct, one in ten wrong. Then:
#   compile-check   one process, all submissions in parallel (one thread per
#                   processor), each case compiled and run in memory; then
#                   the same pinned to one processor (where taskset is there)
#   shell loop      per submission and case: the source written, compile,
#                   t3run and icoderun run and their output compared
# and the wall time of each, with the pass counts of both (they must agree).
set -euo pipefail
build=${1:-build}
count=${2:-1000}
cases=10
for tool in compile machines/t3run machines/icoderun check/compile-check; do
  [ -x "$build/$tool" ] || { echo "no $build/$tool: build it first (cmake --workflow --preset default)" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/compile-check-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/subs" "$work/cases" "$work/run"

# The exercise: case k calls sum(10 * k + 3) and prints it on a line.
{
  echo '{"title": "Sum", "text": "sum(n): 1 + 2 + ... + n", "starter": "",'
  echo ' "solution": "sum(n) { s = 0; while (n > 0) { s = s + n; n = n - 1; } return s; }", "cases": ['
  for k in $(seq 1 $cases); do
    n=$((10 * k + 3))
    printf 'main() { print(sum(%d), "\\n"); }\n' "$n" >"$work/cases/$k.main"
    printf '%d\r\n' $((n * (n + 1) / 2)) >"$work/cases/$k.expected"
    sep=,; [ "$k" -eq $cases ] && sep=
    printf '  {"name": "sum(%d)", "main": "main() { print(sum(%d), \\"\\\\n\\"); }\\n", "output": "%d\\r\\n", "steps": 100000}%s\n' \
      "$n" "$n" $((n * (n + 1) / 2)) "$sep"
  done
  echo ']}'
} >"$work/exercise.json"

for i in $(seq -w 1 "$count"); do
  if [ $((10#$i % 10)) -eq 0 ]; then
    printf '// submission %s\nsum(n) {\n  s = 0;\n  while (n > 1) {\n    s = s + n;\n    n = n - 1;\n  }\n  return s;\n}\n' "$i"
  else
    printf '// submission %s\nsum(n) {\n  s = 0;\n  while (n > 0) {\n    s = s + n;\n    n = n - 1;\n  }\n  return s;\n}\n' "$i"
  fi >"$work/subs/s$i.c"
done

now() { date +%s.%N; }

start=$(now)
status=0
"$build/check/compile-check" "$work/exercise.json" "$work/subs" >"$work/table" || status=$?
end=$(now)
checker_passed=$(grep -c ' 10/10$' "$work/table" || true)
[ "$status" -le 1 ] || { echo "compile-check ended with status $status" >&2; exit 1; }
checker_time=$(echo "$end - $start" | bc)
# The same on one processor, where taskset is there.
one_time=-
if command -v taskset >/dev/null 2>&1; then
  start=$(now)
  taskset -c 0 "$build/check/compile-check" "$work/exercise.json" "$work/subs" >/dev/null || true
  end=$(now)
  one_time=$(echo "$end - $start" | bc)
fi

start=$(now)
loop_passed=0
cd "$work/run"
for sub in "$work"/subs/*.c; do
  ok=1
  for k in $(seq 1 $cases); do
    { cat "$sub"; echo; cat "$work/cases/$k.main"; } >case.c
    if "$build/compile" case.c >messages && [ ! -s messages ] &&
       "$build/machines/t3run" --steps 100000 case.t3 >t3.printed &&
       "$build/machines/icoderun" --steps 100000 case.out >icode.printed &&
       cmp -s t3.printed "$work/cases/$k.expected" && cmp -s icode.printed "$work/cases/$k.expected"; then
      :
    else
      ok=0
    fi
  done
  loop_passed=$((loop_passed + ok))
done
end=$(now)
loop_time=$(echo "$end - $start" | bc)

[ "$checker_passed" -eq "$loop_passed" ] || { echo "the two disagree: $checker_passed and $loop_passed passed" >&2; exit 1; }
printf '%d submissions, %d cases each, %s processors, %d passed every case\n' "$count" $cases "$(nproc)" "$checker_passed"
printf '%-14s %9.3f s\n' compile-check "$checker_time"
[ "$one_time" = - ] || printf '%-14s %9.3f s\n' "  on one cpu" "$one_time"
printf '%-14s %9.3f s\n' "shell loop" "$loop_time"
printf 'ratio          %9.1f\n' "$(echo "$loop_time / $checker_time" | bc -l)"
