#!/bin/sh
# ctest's entry to the explorer: `ctest.sh build SITE` builds the site into
# SITE; `ctest.sh browser SITE COMPILE` runs every tests/*.test.mjs in
# headless Chromium against SITE, comparing with the CLI binary COMPILE;
# `ctest.sh unit FACTS COMPILE T3RUN ICODERUN` writes src/generated/facts.js
# with the facts program FACTS and runs the page's unit tests under node,
# checking the facts against the three tools.
# Exits 77 (ctest's SKIP) with the reason when a tool is missing.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
mode=$1
site=$2

skip() {
  echo "SKIP: $1"
  exit 77
}

command -v node >/dev/null 2>&1 || skip "node is not installed"
if [ "$mode" = unit ]; then
  EXPLORER_FACTS_BINARY=$2 node "$here/build.mjs" --facts-only
  COMPILE_BINARY=$3 T3RUN=$4 ICODERUN=$5 exec node --test "$here"/tests/unit/*.test.mjs
fi
[ -d "$here/node_modules/esbuild" ] && [ -d "$here/node_modules/puppeteer-core" ] ||
  skip "the npm packages are not installed (run: npm ci in explorer/)"

case $mode in
build)
  command -v em++ >/dev/null 2>&1 || skip "em++ (Emscripten) is not installed"
  exec node "$here/build.mjs" --out "$site"
  ;;
browser)
  [ -x /usr/bin/chromium ] || command -v chromium >/dev/null 2>&1 || skip "chromium is not installed"
  [ -f "$site/index.html" ] || skip "the site was not built (no em++?)"
  EXPLORER_SITE=$site COMPILE_BINARY=$3 exec node "$here/tests/run.mjs"
  ;;
esac
echo "unknown mode $mode"
exit 2
