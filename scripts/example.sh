#!/usr/bin/env bash
# Sets up, builds the module and mivex-calc, and runs an example script with the real Lua interpreter:
# lua5.2, or the Lua that MIVEX_LUA names (5.1, 5.3, 5.4, luajit). `cmake --install` works afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIVEX_BUILD_DIR:-$root/build}
example=${1:-$root/examples/basics.lua}
lua=${MIVEX_LUA:-5.2}
interpreter=lua$lua
[ "$lua" = luajit ] && interpreter=luajit

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVEX_TESTS=OFF -DMIVEX_LUA="$lua" >/dev/null
cmake --build "$build" -j "$(nproc)"
LUA_CPATH="$build/?.so;;" "$interpreter" "$example"
