#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the unit tests under the address
# and undefined-behaviour sanitizers (build-asan/), then the whole suite of the ordinary build.
# The last line is CTest's summary. KORMEL_SANITIZE=0 skips the sanitizer pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORMEL_BUILD_DIR:-$root/build}
jobs=${KORMEL_JOBS:-$(nproc)}

if [ "${KORMEL_SANITIZE:-1}" != 0 ]; then
    KORMEL_BUILD_DIR=$build-asan "$root/scripts/build.sh" -DKORMEL_SANITIZE=ON \
        -DKORMEL_BUILD_BENCH=OFF
    (cd "$build-asan" && ctest --output-on-failure -j "$jobs" --timeout 300 -L unit)
fi

"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
