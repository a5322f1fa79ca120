#!/usr/bin/env bash
# quorva-render from the outside: its pictures open in another program's BMP
# reader at the size asked for (rounded up to multiples of 8), bad options end
# with status 2 and one line on stderr, and a file that cannot be made ends it
# with status 1 before the render (an existing one is never overwritten).
set -uo pipefail

render="${QUORVA_BUILD_DIR:?QUORVA_BUILD_DIR is not set}/tools/quorva-render"
[ -x "$render" ] || { echo "no quorva-render at $render"; exit 1; }
command -v identify >/dev/null || { echo "ImageMagick's identify is missing"; exit 1; }

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
n=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# ---- Pictures another reader opens, at the rounded size ---------------------
# arguments | expected width x height
while IFS='|' read -r args size; do
    out="$work/pic$((++n)).bmp"
    # shellcheck disable=SC2086
    if ! "$render" $args "$out" 2>"$work/err"; then
        fail "'$args' exited $?: $(cat "$work/err")"
        continue
    fi
    [ -s "$work/err" ] && fail "'$args' wrote to stderr: $(cat "$work/err")"
    got=$(identify -format '%w x %h' "$out" 2>&1)
    [ "$got" = "$size" ] || fail "'$args': identify says '$got', expected '$size'"
done <<'EOF'
|640 x 480
--size 100x50|104 x 56
--size=8x8 --formula 4 --pert 0.3,0.5|8 x 8
--size 64x48 --3d --angles 30,20,10|64 x 48
--size 64x48 --3d --sphere --hemisphere|64 x 48
--size 64x48 --sphere --no-autoscale --radius 1.2 --potential|64 x 48
--size 32x32 --ncolors 16 --maxiter 50 --bailout 4 --inside 300 --passes 2|32 x 32
--size 8x8 --view -1e307,1e307,-1e307,1e307|8 x 8
EOF

# The file is exactly the layout's size: 78 + 4 x 16 + 32 x 32 x 2 bytes.
bytes=$(stat -c %s "$work/pic7.bmp")
[ "$bytes" = $((78 + 64 + 32 * 32 * 2)) ] || fail "16-colour 32x32 file is $bytes bytes"

# ---- Bad options: status 2 and one line naming the option -------------------
# arguments | the option the message must name
while IFS='|' read -r args option; do
    # shellcheck disable=SC2086
    "$render" $args "$work/never.bmp" 2>"$work/err"
    status=$?
    lines=$(wc -l <"$work/err")
    [ "$status" = 2 ] || fail "'$args' exited $status, expected 2"
    [ "$lines" = 1 ] || fail "'$args' wrote $lines lines to stderr"
    grep -q -e "$option" "$work/err" || fail "'$args' did not name $option: $(cat "$work/err")"
done <<'EOF'
--size 640|--size
--size 0x480|--size
--size 32768x8|--size
--formula 10|--formula
--view 1,2,3|--view
--view 0,1,0,inf|--view
--view nan,1,0,1|--view
--view -1e308,1e308,0,1|--view
--view 0,1,1e308,-1e308|--view
--pert 1,x|--pert
--maxiter -1|--maxiter
--bailout inf|--bailout
--ncolors 257|--ncolors
--ncolors 0|--ncolors
--angles 1,2|--angles
--passes 0|--passes
--3d=yes|--3d
--frobnicate|--frobnicate
EOF
[ -e "$work/never.bmp" ] && fail "a bad option still wrote a file"

"$render" 2>"$work/err"; status=$?
[ "$status" = 2 ] && [ "$(wc -l <"$work/err")" = 1 ] || fail "no operand: status $status"
"$render" "$work/a.bmp" "$work/b.bmp" 2>"$work/err"; status=$?
[ "$status" = 2 ] || fail "two operands: status $status"
"$render" --size 2>"$work/err"; status=$?
[ "$status" = 2 ] && grep -q -- "--size expects WxH" "$work/err" || fail "missing value: status $status"

"$render" --help >"$work/help" 2>&1 || fail "--help exited $?"
grep -q -- "--hemisphere" "$work/help" || fail "--help does not list the options"

# ---- Files that cannot be made: status 1 before any work, nothing left ------
# The check comes before start-up and so before the render: the map that
# cannot be read would otherwise add its warning line first. Nothing may
# appear in or vanish from the folder.
out="$work/o"
mkdir "$out" "$out/folder" "$out/locked"
echo precious >"$out/taken.bmp"
echo plain >"$out/plain"
ln -s "$out/nowhere" "$out/dangling.bmp"
chmod a-w "$out/locked"
listing=$(find "$out" | sort)
# output under $out | the reason it must give | who (user: not for root, who writes anyway)
while IFS='|' read -r output reason who; do
    [ "$who" = user ] && [ "$(id -u)" = 0 ] && continue
    "$render" --size 8x8 --map "$work/no-such.map" "$out/$output" 2>"$work/err"
    status=$?
    [ "$status" = 1 ] || fail "$output: status $status, expected 1"
    [ "$(wc -l <"$work/err")" = 1 ] && grep -q "cannot write $out/$output: $reason" "$work/err" ||
        fail "$output: expected one line with '$reason', got: $(cat "$work/err")"
done <<'EOF'
missing/x.bmp|No such file or directory|any
missing/|No such file or directory|any
taken.bmp|File exists|any
dangling.bmp|File exists|any
folder|File exists|any
plain/x.bmp|Not a directory|any
locked/x.bmp|Permission denied|user
EOF
[ "$(find "$out" | sort)" = "$listing" ] || fail "the refused writes changed $out: $(find "$out" | sort)"
[ "$(cat "$out/taken.bmp")" = precious ] || fail "the existing file was overwritten"

# ---- A map that cannot be read: a random palette and a one-line warning -------
"$render" --size 16x16 --map "$work/no-such.map" "$work/random.bmp" 2>"$work/err"; status=$?
[ "$status" = 0 ] || fail "unreadable map: status $status, expected 0"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q "random palette" "$work/err" ||
    fail "unreadable map: expected one warning line, got: $(cat "$work/err")"
identify "$work/random.bmp" >/dev/null 2>&1 || fail "the random-palette picture does not open"

# A map file of our own, named by an ordinary path: every entry one colour,
# so the colour table holds black (entry 0) and then that colour as blue,
# green, red, 0. (ImageMagick reads the table of a 64-byte information header
# as 3-byte entries, so its colours are no help here; the bytes are.)
for i in $(seq 256); do echo "10 200 30"; done >"$work/one.map"
(cd "$work" && "$render" --size 16x16 --map one.map one.bmp) 2>"$work/err" || fail "own map: status $?"
[ -s "$work/err" ] && fail "own map: unexpected stderr: $(cat "$work/err")"
table=$(od -An -tx1 -j78 -N12 "$work/one.bmp" | tr -s ' \n' ' ')
[ "$table" = " 00 00 00 00 1e c8 0a 00 1e c8 0a 00 " ] || fail "own map: colour table starts '$table'"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all quorva-render checks passed"
