#!/usr/bin/env bash
# Sets up, builds with warnings as errors and the address and undefined-behaviour sanitizers, and runs
# every test (unit and Lua) through ctest, then again in an optimized build; then the Lua tests in the
# other Luas (sanitized too), checks the installations (luarocks, cmake --install), then runs the fuzz
# targets for a bounded time. A leak or sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIVEX_BUILD_DIR:-$root/build-test}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DMIVEX_WERROR=ON -DMIVEX_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:exitcode=23
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# Every test again in an optimized build, where list items come from the node pool (the sanitizer build
# takes each block from the global operator new instead) and the optimizer may drop what tests rely on.
release=${MIVEX_RELEASE_BUILD_DIR:-$root/build-release}
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DMIVEX_WERROR=ON >/dev/null
cmake --build "$release" -j "$(nproc)"
ctest --test-dir "$release" --output-on-failure -j "$(nproc)"
# Every Lua-level test again in Lua 5.1, 5.3, 5.4 and LuaJIT, each with a sanitizer build of its own.
bash "$root/scripts/test_luas.sh"
# Installing with luarocks and cmake --install into temporary folders, and using what was installed.
bash "$root/scripts/install_check.sh"
# A short, time-bounded fuzz run of every fuzz target (scripts/fuzz.sh); a crash or leak fails it.
bash "$root/scripts/fuzz.sh"
