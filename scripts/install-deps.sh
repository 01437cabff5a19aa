#!/usr/bin/env bash
# Installs the Debian 12 packages Kormel needs to build and test. Idempotent: installs only
# what is missing, and refreshes the package lists only when something must be installed.
set -euo pipefail

packages=(
    g++ cmake ninja-build ccache pkg-config clang-format git
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libgl-dev fonts-wqy-zenhei xvfb xauth
    libsqlite3-dev libpq-dev postgresql libsodium-dev libssl-dev libpugixml-dev
    libopencc-dev libopencc-data
    libbz2-dev unicode-data libxlsxwriter-dev python3-openpyxl python3-xlrd
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
