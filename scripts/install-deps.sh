#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Orb needs to build, test and run, if any are missing; with the argument
# "package", also what checks the Debian package (lintian, which CI runs on it); with "web", only what
# make web and make test-web need besides (emscripten, chromium, node and npm).
# As root it runs apt-get itself; otherwise it prints the exact command to run.
set -eu
packages=(
    cmake g++ make pkg-config ninja-build
    libcli11-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libpng-dev
    libtomlplusplus-dev
    imagemagick
    clang-14 libclang-rt-14-dev
    help2man man-db groff-base bash-completion desktop-file-utils appstream dpkg-dev
)
if [ "${1:-}" = package ]; then
    packages+=(lintian)
elif [ "${1:-}" = web ]; then
    # Node and npm count as there when their commands are (another node may come first on the PATH).
    packages=(emscripten chromium)
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
cmd="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    $cmd
else
    echo "Orb needs these Debian packages: ${missing[*]}"
    echo "Run as root:  sudo $cmd"
    exit 1
fi
