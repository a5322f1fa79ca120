#!/usr/bin/env bash
# The layering rules a compiler does not check:
#  - only platform/qt/ and tests/qt/ include Qt headers;
#  - platform/ names nothing of the program (app/, core/, engine/, colour/, files/, resources/);
#  - the computation (core/, engine/, colour/, files/) includes no display and no app code.
set -u
top=${1:?source dir}
cd "$top" || exit 2
fail=0
report() { echo "$1:"; echo "$2" | sed 's/^/  /'; fail=1; }

hits=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|qt[a-z]*/)' --include='*.h' --include='*.cpp' \
         core engine colour files app resources platform tools bench tests \
       | grep -vE '^(platform/qt/|tests/qt/)')
[ -n "$hits" ] && report "Qt headers outside platform/qt and tests/qt" "$hits"

hits=$(grep -rnE '#\s*include\s*"(app|core|engine|colour|files|resources)/' platform)
[ -n "$hits" ] && report "platform/ includes program code" "$hits"

hits=$(grep -rnE '#\s*include\s*"(app/|resources/|platform/(qt|headless)/)' core engine colour files)
[ -n "$hits" ] && report "the computation includes display or program code" "$hits"

[ $fail -eq 0 ] && echo "layering rules hold"
exit $fail
