#!/usr/bin/env bash
# Installs a build with cmake --install into a fresh temporary prefix and
# checks one part of what was installed:
#
#   install_test.sh programs|manuals|docs|explorer CMAKE BUILD_DIR VERSION [SITE]
#
# programs: compile, t3run, icoderun and compile-check are in bin/; every
#   example in share/doc/compile/examples, compiled by the installed compile
#   in a folder of its own, prints exactly its NAME.expected on both
#   installed machines; every exercise in share/doc/compile/exercises has
#   a solution, and the installed compile-check finds it valid and its
#   solution passing.
# manuals: compile.1 is among the pages in share/man/man1; every page there
#   shows VERSION in its title line and renders with man -l without a
#   warning. Ends with status 77 (skipped) where man is not installed.
# docs: share/doc/compile holds LICENSE and README.md, and every relative
#   link in every installed Markdown file leads to an installed file.
# explorer: every page, script and style sheet of the built site SITE is in
#   share/compile/explorer as it was built, and everything that its
#   index.html loads is there. Ends with status 77 (skipped) where SITE holds
#   no built site.
set -euo pipefail
part=$1 cmake=$2 build=$3 version=$4 site=${5:-}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs an installed machine on a compiled example and compares what it
# prints with the example's expected output, byte for byte.
check_run() {
  local tool=$1 file=$2 expected=$3 status=0
  (cd "$root/work" && "$prefix/bin/$tool" "$file" >"$file.printed") || status=$?
  [ "$status" -eq 0 ] || fail "$tool $file ended with status $status"
  cmp -s "$root/work/$file.printed" "$expected" || fail "$tool $file printed other than $(basename "$expected")"
}

check_programs() {
  local tool source name status examples=$prefix/share/doc/compile/examples
  for tool in compile t3run icoderun compile-check; do
    [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is not installed"
  done
  [ -f "$prefix/share/doc/compile/README.md" ] || fail "share/doc/compile/README.md is not installed"
  local sources=("$examples"/*.c)
  [ -f "${sources[0]}" ] || fail "no examples in share/doc/compile/examples"
  mkdir "$root/work"
  for source in "${sources[@]}"; do
    name=$(basename "$source" .c)
    [ -f "$examples/$name.expected" ] || fail "$name.c is installed without $name.expected"
    cp "$source" "$root/work/"
    status=0
    (cd "$root/work" && "$prefix/bin/compile" "$name.c" >"$name.messages") || status=$?
    [ "$status" -eq 0 ] || fail "compile $name.c ended with status $status"
    [ ! -s "$root/work/$name.messages" ] || fail "compile $name.c printed: $(cat "$root/work/$name.messages")"
    check_run t3run "$name.t3" "$examples/$name.expected"
    check_run icoderun "$name.out" "$examples/$name.expected"
    echo "ok: $name.c compiled, both machines print $name.expected"
  done
  check_exercises
}

# Each installed exercise has a solution, which compile-check checks
# before any submission (status 2 when it fails its own cases); the empty
# submission then fails every case (status 1).
check_exercises() {
  local exercise name status exercises=$prefix/share/doc/compile/exercises
  local found=("$exercises"/*.json)
  [ -f "${found[0]}" ] || fail "no exercises in share/doc/compile/exercises"
  : >"$root/work/empty.c"
  for exercise in "${found[@]}"; do
    name=$(basename "$exercise" .json)
    grep -q '"solution"' "$exercise" || fail "$name.json has no solution"
    status=0
    (cd "$root/work" && "$prefix/bin/compile-check" "$exercise" empty.c >"$name.table" 2>&1) || status=$?
    [ "$status" -eq 1 ] || fail "compile-check $name.json empty.c ended with status $status: $(cat "$root/work/$name.table")"
    echo "ok: $name.json is valid and its solution passes its cases"
  done
}

check_manuals() {
  local page status man1=$prefix/share/man/man1
  if ! command -v man >/dev/null 2>&1; then
    echo "skipped: man is not installed (Debian: man-db)"
    exit 77
  fi
  [ -f "$man1/compile.1" ] || fail "share/man/man1/compile.1 is not installed"
  for page in "$man1"/*.1; do
    grep '^\.TH ' "$page" | grep -qF " $version" || fail "$(basename "$page"): the title line does not show $version"
    status=0
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$root/rendered" 2>"$root/warnings" || status=$?
    [ "$status" -eq 0 ] || fail "man -l $(basename "$page") ended with status $status: $(cat "$root/warnings")"
    [ ! -s "$root/warnings" ] || fail "man -l $(basename "$page") warns: $(cat "$root/warnings")"
    [ -s "$root/rendered" ] || fail "man -l $(basename "$page") rendered nothing"
    echo "ok: $(basename "$page") renders without warnings"
  done
}

# The relative links of a Markdown file, [text](target) and ![alt](target),
# one target a line, without its #anchor; URLs and bare anchors are left out.
relative_links() {
  grep -o '](\([^)]*\))' "$1" | sed 's/^](//; s/)$//; s/#.*$//' | grep -Ev '^$|^[A-Za-z][A-Za-z0-9+.-]*:' || true
}

check_docs() {
  local doc=$prefix/share/doc/compile md target count=0
  [ -f "$doc/LICENSE" ] || fail "share/doc/compile/LICENSE is not installed"
  grep -q '^MIT License$' "$doc/LICENSE" || fail "share/doc/compile/LICENSE is not the MIT licence"
  [ -f "$doc/README.md" ] || fail "share/doc/compile/README.md is not installed"
  while IFS= read -r md; do
    while IFS= read -r target; do
      case $target in
        /*) fail "${md#"$prefix"/}: the link $target is absolute" ;;
      esac
      [ -f "$(dirname "$md")/$target" ] || fail "${md#"$prefix"/}: the link $target leads to no installed file"
      count=$((count + 1))
    done < <(relative_links "$md")
    echo "ok: every relative link of ${md#"$prefix"/} leads to an installed file"
  done < <(find "$prefix" -name '*.md' | sort)
  [ "$count" -gt 0 ] || fail "no relative link in any installed Markdown file: the check found nothing to check"
}

check_explorer() {
  local installed=$prefix/share/compile/explorer file name target
  if [ -z "$site" ] || [ ! -f "$site/index.html" ]; then
    echo "skipped: the explorer site was not built (no ${site:-SITE}/index.html)"
    exit 77
  fi
  [ -f "$installed/index.html" ] || fail "share/compile/explorer/index.html is not installed"
  for file in "$site"/*.html "$site"/*.js "$site"/*.css; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    cmp -s "$file" "$installed/$name" || fail "share/compile/explorer/$name is not the built $name"
  done
  while IFS= read -r target; do
    case $target in
      data:*|http:*|https:*) continue ;;
    esac
    [ -f "$installed/$target" ] || fail "index.html loads $target, which is not installed"
  done < <(grep -o '\(src\|href\)="[^"]*"' "$installed/index.html" | sed 's/^[a-z]*="//; s/"$//')
  echo "ok: the explorer site is installed in share/compile/explorer, with all that index.html loads"
}

case $part in
  programs) check_programs ;;
  manuals) check_manuals ;;
  docs) check_docs ;;
  explorer) check_explorer ;;
  *) fail "unknown part $part" ;;
esac
