#!/usr/bin/env bash
# Builds the benchmark (Release, g++) and runs it:
#   bench/run.sh [--runs N] [--no-callgrind] [--variants dynamic,static-libstdc++,static]
# BENCH_BUILD_DIR sets the build folder (default build-bench at the top of
# the repository). Not part of the test command: run it on demand, on a
# quiet machine, since it measures wall time.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BENCH_BUILD_DIR:-$(dirname "$here")/build-bench}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 >/dev/null
exec "$build/bench" "$build" "$@"
