#!/usr/bin/env bash
# Optional: runs every Lua test (tests/lua/*_test.lua) under valgrind's memcheck with a module built
# without sanitizers and without the node pool, so that memcheck sees every block of every list item.
# Any memory error or leak (definite, indirect or possible) fails the run.
#   scripts/memcheck.sh [file_test.lua ...]   default: every Lua test
#   MIVEX_MEMCHECK_BUILD_DIR=DIR              build directory (default build-memcheck)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIVEX_MEMCHECK_BUILD_DIR:-$root/build-memcheck}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMIVEX_SANITIZE=OFF -DMIVEX_NODE_POOL=OFF -DMIVEX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target mivex

if [ $# -gt 0 ]; then
    tests=()
    for test in "$@"; do tests+=("$(realpath "$test")"); done
else
    tests=("$root"/tests/lua/*_test.lua)
fi

failed=0
cd "$root/tests/lua"
for test in "${tests[@]}"; do
    name=$(basename "$test")
    if LUA_CPATH="$build/?.so" LUA_PATH="$root/tests/lua/?.lua" \
        valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
        --errors-for-leak-kinds=definite,indirect,possible lua5.2 harness.lua "$test" >/dev/null; then
        echo "memcheck: $name clean"
    else
        echo "memcheck: $name FAILED" >&2
        failed=1
    fi
done
exit "$failed"
