#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The last line is CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORMEL_BUILD_DIR:-$root/build}
jobs=${KORMEL_JOBS:-$(nproc)}

"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
