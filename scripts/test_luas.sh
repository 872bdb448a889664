#!/usr/bin/env bash
# Builds the module for every other Lua it supports (5.1, 5.3, 5.4, LuaJIT; 5.2 is the sanitizer
# build of scripts/test.sh) without sanitizers, and runs every Lua-level test in each interpreter.
#   scripts/test_luas.sh [LUA ...]   default: 5.1 5.3 5.4 luajit
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${MIVEX_LUAS_BUILD_DIR:-$root/build-luas}
luas=("$@")
[ ${#luas[@]} -eq 0 ] && luas=(5.1 5.3 5.4 luajit)

for lua in "${luas[@]}"; do
    build=$base/$lua
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVEX_WERROR=ON -DMIVEX_LUA="$lua" \
        -DMIVEX_LUA_TESTS_ONLY=ON >/dev/null
    cmake --build "$build" -j "$(nproc)" --target mivex >/dev/null
    if ! ctest --test-dir "$build" --output-on-failure -j "$(nproc)" >"$build/ctest.log" 2>&1; then
        cat "$build/ctest.log"
        echo "Lua $lua: Lua tests failed" >&2
        exit 1
    fi
    echo "Lua $lua: $(grep "tests passed" "$build/ctest.log")"
done
