#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs the whole suite. The last lines are CTest's
# summary.
#
#   scripts/test.sh              ordinary build, every test
#   scripts/test.sh --sanitize   first the unit tests under the address and undefined-behaviour
#                                sanitizers (build-asan/), then the ordinary build and every test
#
# KORMEL_SANITIZE=1 is the same as --sanitize. The build and test times are printed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORMEL_BUILD_DIR:-$root/build}
jobs=${KORMEL_JOBS:-$(nproc)}
sanitize=${KORMEL_SANITIZE:-0}
for arg in "$@"; do
    case $arg in
    --sanitize) sanitize=1 ;;
    *)
        echo "usage: scripts/test.sh [--sanitize]" >&2
        exit 2
        ;;
    esac
done

times=()
stamp() { date +%s; }
record() { times+=("$(printf '%-22s %4d s' "$1" $(($(stamp) - $2)))"); }

if [ "$sanitize" != 0 ]; then
    # The sanitizer pass checks the unit tests only: no benchmarks, no header checks, and a
    # lighter optimisation and debug level than the ordinary build.
    t=$(stamp)
    KORMEL_BUILD_DIR=$build-asan KORMEL_BUILD_TYPE=Debug "$root/scripts/build.sh" \
        -DKORMEL_SANITIZE=ON -DKORMEL_BUILD_BENCH=OFF -DKORMEL_HEADER_CHECKS=OFF \
        "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1 -DNDEBUG"
    record "sanitizer build" "$t"
    t=$(stamp)
    (cd "$build-asan" &&
        LSAN_OPTIONS=suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0 \
            ctest --output-on-failure -j "$jobs" --timeout 300 -L unit)
    record "sanitizer tests" "$t"
fi

t=$(stamp)
"$root/scripts/build.sh"
record "build" "$t"

t=$(stamp)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300) 2>&1 | tee "$log" || status=$?
record "tests" "$t"

echo
echo "Times:"
printf '  %s\n' "${times[@]}"
# CTest's closing lines stay the last ones.
echo
grep -E '^[0-9]+% tests passed|^Total Test time' "$log" || true
exit "$status"
