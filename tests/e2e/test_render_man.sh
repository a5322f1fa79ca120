#!/usr/bin/env bash
# The manual pages as installed: cmake --install puts quorva-render(1) and
# quorva(1) under share/man/man1 of the prefix, man renders both without a
# warning, and every option quorva-render --help lists has its entry in its
# page.
set -uo pipefail

build="${QUORVA_BUILD_DIR:?QUORVA_BUILD_DIR is not set}"
render="$build/tools/quorva-render"
[ -x "$render" ] || { echo "no quorva-render at $render"; exit 1; }
command -v man >/dev/null || { echo "man (man-db) is missing"; exit 1; }
command -v groff >/dev/null || { echo "groff (groff-base) is missing"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "cmake --install failed"; exit 1; }

for page in quorva-render quorva; do
    file="$work/prefix/share/man/man1/$page.1"
    [ -f "$file" ] || { fail "$page.1 is not installed in share/man/man1"; continue; }
    MANWIDTH=80 man --warnings=all -l "$file" >"$work/$page.txt" 2>"$work/err"
    status=$?
    [ "$status" = 0 ] || fail "man $page: status $status"
    [ -s "$work/err" ] && fail "man $page warns: $(cat "$work/err")"
    grep -q "^NAME" "$work/$page.txt" && grep -q "^SYNOPSIS" "$work/$page.txt" ||
        fail "man $page: no NAME and SYNOPSIS sections"
done

# Each option of --help starts an entry of its own in the page.
"$render" --help | grep -oE '^  --[a-z0-9-]+' | sed 's/^ *//' >"$work/options"
[ "$(wc -l <"$work/options")" -ge 20 ] || fail "--help lists only $(wc -l <"$work/options") options"
while read -r option; do
    grep -qE -- "^ +$option([ ,]|$)" "$work/quorva-render.txt" || fail "the page has no entry for $option"
done <"$work/options"
for section in "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^$section" "$work/quorva-render.txt" || fail "the page has no $section section"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "both manual pages install and render, every option described"
