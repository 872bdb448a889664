#!/usr/bin/env bash
# Sets up, builds the module and runs an example script with the real lua5.2.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIVEX_BUILD_DIR:-$root/build}
example=${1:-$root/examples/basics.lua}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVEX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target mivex
LUA_CPATH="$build/?.so;;" lua5.2 "$example"
