#!/usr/bin/env bash
# Fails when a C++ source of the project is not clang-formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
else
    find runtime fuzz bench -name '*.h' -o -name '*.cpp' -print0 | xargs -0 clang-format --dry-run -Werror
fi
