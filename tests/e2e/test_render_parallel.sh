#!/usr/bin/env bash
# Frames and tiles are independent processes: GNU parallel running a film's
# frames and a poster's tiles two at a time writes the very files the same
# commands write one after another.
set -uo pipefail

render="${QUORVA_BUILD_DIR:?QUORVA_BUILD_DIR is not set}/tools/quorva-render"
[ -x "$render" ] || { echo "no quorva-render at $render"; exit 1; }
command -v parallel >/dev/null ||
    { echo "GNU parallel is missing: install Debian's package parallel (scripts/install-deps.sh does)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/serial" "$work/parallel"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

film=(--size 64x40 --maxiter 500 --zoom-to -0.7453,-0.7433,0.1127,0.1142 --frames 6)
poster=(--size 100x50 --formula 4 --pert -0.8,0.156)

for i in 0 1 2 3 4 5; do
    "$render" "${film[@]}" --frame "$i" "$work/serial/frame$(printf %04d "$i").png" || fail "frame $i: status $?"
done
for j in 0 1; do
    for i in 0 1 2; do
        "$render" "${poster[@]}" --tiles 3,2 --tile "$i,$j" "$work/serial/tile-$j-$i.png" || fail "tile $i,$j: status $?"
    done
done

# As the README has it: frame numbers of four digits, which --frame reads as
# the numbers they are.
seq -f %04g 0 5 | parallel --will-cite -j 2 --halt now,fail=1 "$render" "${film[@]}" --frame '{}' \
    "$work/parallel/frame{}.png" || fail "parallel frames: status $?"
parallel --will-cite -j 2 --halt now,fail=1 "$render" "${poster[@]}" --tiles 3,2 --tile '{2},{1}' "$work/parallel/tile-{1}-{2}.png" \
    ::: 0 1 ::: 0 1 2 || fail "parallel tiles: status $?"

serial=$(cd "$work/serial" && ls)
[ "$(cd "$work/parallel" && ls)" = "$serial" ] || fail "parallel wrote $(cd "$work/parallel" && ls | tr '\n' ' ')"
for name in $serial; do
    cmp -s "$work/serial/$name" "$work/parallel/$name" || fail "$name differs between parallel and serial"
done
[ "$(echo "$serial" | wc -l)" = 12 ] || fail "serial wrote $(echo "$serial" | wc -l) files, expected 12"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "parallel frames and tiles equal the serial ones"
