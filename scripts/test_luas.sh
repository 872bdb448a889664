#!/usr/bin/env bash
# Builds the module for every other Lua it supports (5.1, 5.3, 5.4, LuaJIT; 5.2 is the main build of
# scripts/test.sh) with the address and undefined-behaviour sanitizers, and runs every Lua-level test
# in each interpreter, the Luas side by side. A failure, leak or sanitizer report fails the run.
#   scripts/test_luas.sh [LUA ...]   default: 5.1 5.3 5.4 luajit
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${MIVEX_LUAS_BUILD_DIR:-$root/build-luas}
luas=("$@")
[ ${#luas[@]} -eq 0 ] && luas=(5.1 5.3 5.4 luajit)

for lua in "${luas[@]}"; do
    cmake -S "$root" -B "$base/$lua" -DCMAKE_BUILD_TYPE=Debug -DMIVEX_WERROR=ON -DMIVEX_SANITIZE=ON \
        -DMIVEX_LUA="$lua" -DMIVEX_LUA_TESTS_ONLY=ON >/dev/null
    cmake --build "$base/$lua" -j "$(nproc)" --target mivex >/dev/null
done
jobs_per_lua=$(( ($(nproc) + ${#luas[@]} - 1) / ${#luas[@]} ))
for lua in "${luas[@]}"; do
    rm -f "$base/$lua/ctest.status"
    (if ctest --test-dir "$base/$lua" --output-on-failure -j "$jobs_per_lua" >"$base/$lua/ctest.log" 2>&1
     then echo passed; else echo failed; fi >"$base/$lua/ctest.status") &
done
wait
failed=0
for lua in "${luas[@]}"; do
    if [ "$(cat "$base/$lua/ctest.status" 2>/dev/null)" != passed ]; then
        cat "$base/$lua/ctest.log"
        echo "Lua $lua: Lua tests failed" >&2
        failed=1
    else
        echo "Lua $lua: $(grep "tests passed" "$base/$lua/ctest.log")"
    fi
done
exit $failed
