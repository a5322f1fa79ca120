#!/usr/bin/env bash
# Builds QUORVA and runs every test: the release tree (unit, headless and
# end-to-end tests under Xvfb), ThreadSanitizer and AddressSanitizer trees for
# the unit and headless tests, and a short run of each fuzz target.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$top/scripts/install-deps.sh" || exit 1

status=0
step() { echo; echo "==== $*"; }

build_tree() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir" -j "$jobs"
}

step "release build"
if build_tree "$top/build" -DCMAKE_BUILD_TYPE=Release; then
  step "release tests"
  (cd "$top/build" && ctest --output-on-failure -j "$jobs" --timeout 900) || status=1
else
  status=1
fi

for san in thread address; do
  step "$san sanitizer build"
  if build_tree "$top/build-$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVA_SANITIZE=$san \
       -DQUORVA_WITH_BENCH=OFF; then
    step "$san sanitizer tests"
    (cd "$top/build-$san" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
       ASAN_OPTIONS="detect_leaks=1" \
       ctest --output-on-failure -j "$jobs" --timeout 900 -LE e2e) || status=1
  else
    status=1
  fi
done

if ls "$top"/tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  step "fuzz build (clang)"
  if CXX=clang++ build_tree "$top/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVA_FUZZ=ON \
       -DQUORVA_WITH_QT=OFF -DQUORVA_WITH_BENCH=OFF; then
    for f in "$top"/build-fuzz/tests/fuzz_*; do
      [ -x "$f" ] || continue
      name=$(basename "$f")
      corpus="$top/tests/fuzz/corpus/${name#fuzz_}"
      work=$(mktemp -d)
      [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
      step "fuzz $name (60 s)"
      "$f" -max_total_time=60 -rss_limit_mb=2048 "$work" >"$work.log" 2>&1 || { tail -50 "$work.log"; status=1; }
      tail -3 "$work.log"
      rm -rf "$work" "$work.log"
    done
  else
    status=1
  fi
fi

echo
[ $status -eq 0 ] && echo "ALL TEST STAGES PASSED" || echo "SOME TEST STAGE FAILED"
exit $status
