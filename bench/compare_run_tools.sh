#!/usr/bin/env bash
# Byte-for-byte comparison of two builds of the run tools, for a change to
# the machines that must not change what they print:
#   bench/compare_run_tools.sh OLD_BUILD NEW_BUILD
# (build folders holding compile, machines/t3run and machines/icoderun, e.g.
# one made from a worktree of the older commit). The inputs: the machine
# cases (tests/machines/cases, hex files decoded), the run tools' fuzz
# corpora and regressions, and the examples compiled by NEW_BUILD's compile.
# Each runs on its own tool with no option, --stats, --steps 1, 7, 1000 and 0
# (0 only for a program that ends within the default limit), --trace (the
# first 200000 steps of a program that runs longer), --trace --stats
# --steps 7 and --trace=FILE, and once on the other tool; stdout, stderr,
# the exit status and the trace file must be the same. Prints each
# difference and the counts; exit status 1 when any differ.
set -u
old="$(cd "$1" && pwd)"; new="$(cd "$2" && pwd)"
src="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
# inputs: case files (hex decoded), fuzz corpora, compiled examples
for d in "$src"/tests/machines/cases/*/; do
  b=$(basename "$d")
  [ -f "$d/prog.t3" ] && cp "$d/prog.t3" "$work/in/case_$b.t3"
  if [ -f "$d/prog.out.hex" ]; then
    sed 's/#.*//' "$d/prog.out.hex" | tr -d ' \n\r\t' | xxd -r -p > "$work/in/case_$b.out"
  fi
done
for f in "$src"/fuzz/corpus/t3run_bytes/* "$src"/fuzz/regressions/t3run_bytes/*; do
  [ -f "$f" ] && cp "$f" "$work/in/fuzz_$(basename "$f").t3"
done
for f in "$src"/fuzz/corpus/icoderun_bytes/* "$src"/fuzz/regressions/icoderun_bytes/*; do
  [ -f "$f" ] && cp "$f" "$work/in/fuzz_$(basename "$f").out"
done
mkdir -p "$work/ex"
for c in "$src"/examples/*.c; do
  cp "$c" "$work/ex/"
  (cd "$work/ex" && "$new/compile" "$(basename "$c")" >/dev/null 2>&1)
done
for f in "$work"/ex/*.t3 "$work"/ex/*.out; do cp "$f" "$work/in/example_$(basename "$f")"; done
fails=0; runs=0; capped=0; unlimited_skipped=0
run_both() {  # tool file options...
  local tool="$1" f="$2"; shift 2
  (cd "$work" && "$old/machines/$tool" "$@" "$f" >o.out 2>o.err; echo $? >o.rc)
  (cd "$work" && "$new/machines/$tool" "$@" "$f" >n.out 2>n.err; echo $? >n.rc)
  runs=$((runs + 1))
  if ! cmp -s "$work/o.out" "$work/n.out" || ! cmp -s "$work/o.err" "$work/n.err" || ! cmp -s "$work/o.rc" "$work/n.rc"; then
    fails=$((fails + 1)); echo "DIFF: $tool $* $(basename "$f")"
  fi
}
for f in "$work"/in/*; do
  case "$f" in *.t3) tool=t3run; other=icoderun;; *) tool=icoderun; other=t3run;; esac
  run_both "$other" "$f"
  run_both "$tool" "$f" --stats
  for n in 1 7 1000; do run_both "$tool" "$f" --steps $n; done
  run_both "$tool" "$f"
  steps=$(cd "$work" && "$new/machines/$tool" --stats "$f" 2>&1 >/dev/null | sed -n 's/^instructions //p')
  # no limit only for a program that ends within the default limit
  if [ "$(cat "$work/n.rc")" != 8 ]; then run_both "$tool" "$f" --steps 0; else unlimited_skipped=$((unlimited_skipped + 1)); fi
  # a trace of a program that runs long is compared over its first 200000 steps
  if [ "${steps:-0}" -gt 200000 ]; then capped=$((capped + 1)); run_both "$tool" "$f" --trace --steps 200000
  else run_both "$tool" "$f" --trace; fi
  run_both "$tool" "$f" --trace --stats --steps 7
  # the trace file: the old tool's into o.trace; in run_both the new tool's run comes last
  rm -f "$work/o.trace" "$work/n.trace"
  (cd "$work" && "$old/machines/$tool" --steps 5000 "--trace=$work/o.trace" "$f" >/dev/null 2>&1)
  run_both "$tool" "$f" --steps 5000 "--trace=$work/n.trace"
  runs=$((runs + 1))
  cmp -s "$work/o.trace" "$work/n.trace" || { fails=$((fails + 1)); echo "DIFF: trace file $(basename "$f")"; }
done
echo "inputs $(ls "$work/in" | wc -l), runs $runs, traces capped at 200000 steps $capped, --steps 0 skipped (step limit reached) $unlimited_skipped, differences $fails"
[ "$fails" -eq 0 ]
