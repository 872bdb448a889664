#!/usr/bin/env bash
# Installs the Debian packages that building and testing mivex need, and nothing when all are present.
set -euo pipefail

# clang and its runtimes build the fuzz targets (scripts/fuzz.sh); valgrind runs the optional memcheck.
# libflint-dev (FLINT, over GMP and MPFR) cancels the common factors of polynomial quotients.
# libedit gives mivex-calc line editing and history; tmux drives it at a terminal in its test.
# The other Luas (5.1, 5.3, 5.4, LuaJIT) and luarocks build and test the module for every Lua it supports.
packages=(cmake g++ make pkg-config liblua5.2-dev lua5.2 libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    valgrind libedit-dev tmux libflint-dev
    lua5.1 liblua5.1-0-dev lua5.3 liblua5.3-dev lua5.4 liblua5.4-dev luajit libluajit-5.1-dev luarocks)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
