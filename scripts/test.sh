#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: a normal build and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. RK_TEST_QUICK=1 skips the second.
# Last, each test program of the normal build runs once directly, its tests in a shuffled order.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 4)
# The suites run with a temporary folder of their own whose name holds a blank and a Chinese
# character, so that a test that mishandles such paths fails here; it goes when the script ends.
suite_tmp=$(mktemp -d "${TMPDIR:-/tmp}/rk-test-tmp 临-XXXXXX")
trap 'rm -rf "$suite_tmp"' EXIT

# Removes a test run's home folder; fails, listing it, when an emulated machine appeared there.
leave_home() {
  local left
  left=$(find "$1" \( -name .rkwin -o -name drive_c \) -print -prune)
  rm -rf "$1"
  [ -z "$left" ] || { echo "The tests made an emulated machine in the user's home:" >&2; echo "$left" >&2; return 1; }
}

# Runs a build's tests with a home folder of their own and no RKWIN_ROOT, as a user runs them:
# every test works in a scratch machine, so the emulated machine's default prefix (~/.rkwin), or
# anything else of an emulated machine, appearing in that home is a fault.
run_suite() {
  local build=$1; shift
  "$top/scripts/setup.sh" "$build" "$@"
  local home status=0
  home=$(mktemp -d "${TMPDIR:-/tmp}/rk-test-home-XXXXXX")
  (cd "$build" && env -u RKWIN_ROOT HOME="$home" TMPDIR="$suite_tmp" ctest -j "$jobs" --output-on-failure --timeout 600 |
    grep -Ev '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed |^ +Start +[0-9]+: '
    exit "${PIPESTATUS[0]}") || status=$?
  leave_home "$home" || status=1
  return "$status"
}

# Runs each test program of a build once more, started directly from its folder as a developer
# does: all its tests in one process, in a shuffled order whose seed changes from run to run.
# ctest starts a process per test and so hides a test that leaves something behind for the next
# (windows, hooks, scripted answers, environment, current folder); here it fails, and the command
# that repeats the order is printed. Isolated as run_suite's tests are: a home folder of their
# own, no RKWIN_ROOT, and the suite's temporary folder.
run_direct() {
  local build=$1 seed home logs status=0 i
  local -a programs=() pids=()
  seed=$((RANDOM % 99999 + 1))
  echo "== each test program directly, its tests shuffled (seed $seed)"
  home=$(mktemp -d "${TMPDIR:-/tmp}/rk-test-home-XXXXXX")
  logs=$(mktemp -d "${TMPDIR:-/tmp}/rk-test-direct-XXXXXX")
  while IFS= read -r -d '' i; do programs+=("$i"); done < <(find "$build/tests" -type f -name 'test_*' -perm -u+x -print0 | sort -z)
  for i in "${!programs[@]}"; do
    (cd "$(dirname "${programs[i]}")" &&
      exec env -u RKWIN_ROOT HOME="$home" TMPDIR="$suite_tmp" timeout -k 10 600 "./${programs[i]##*/}" \
        --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1) >"$logs/$i" 2>&1 &
    pids+=($!)
  done
  for i in "${!programs[@]}"; do
    wait "${pids[i]}" && continue
    status=1
    cat "$logs/$i"
    echo "${programs[i]#"$build"/} failed in the order of seed $seed; to run that order again:"
    echo "  cd '$(dirname "${programs[i]}")' && ./${programs[i]##*/} --gtest_shuffle --gtest_random_seed=$seed"
  done
  rm -rf "$logs"
  leave_home "$home" || status=1
  return "$status"
}

echo "== format check"
"$top/scripts/setup.sh" --packages
"$top/scripts/format.sh" --check

if [ "${RK_TEST_QUICK:-0}" != 1 ]; then
  echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite "$top/build-asan" -DRK_SANITIZE=ON
fi
echo "== normal build"
run_suite "$top/build"
run_direct "$top/build"
