#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ (address and undefined-behaviour sanitizers, leak checks)
# and runs each one for a bounded time from its committed seed corpus, all targets side by side.
# A crash, a sanitizer report, a leak, a timeout or an out-of-memory input fails the run; the input is
# left in the build directory's fuzz/artifacts folder.
#   scripts/fuzz.sh [target ...]     targets: the names of fuzz/*_fuzz.cpp without _fuzz.cpp
#   MIVEX_FUZZ_SECONDS=N             run time of each target (default 30)
#   MIVEX_FUZZ_BUILD_DIR=DIR         build directory (default build-fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MIVEX_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${MIVEX_FUZZ_SECONDS:-30}

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for source in "$root"/fuzz/*_fuzz.cpp; do
        name=$(basename "$source" _fuzz.cpp)
        targets+=("$name")
    done
fi

# The Debug type keeps the assertions of the invariant checks; -O1 keeps the fuzzer fast enough.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DMIVEX_FUZZ=ON -DMIVEX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target mivex_fuzz

# The longest input each target takes: evaluation and the module run on short texts, so that a
# run spends its time on many inputs rather than on a few huge products.
max_len() {
    case "$1" in
        tokenizer_parser) echo 4096 ;;
        *) echo 512 ;;
    esac
}

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/fuzz/artifacts" "$build/fuzz/logs"
pids=()
for name in "${targets[@]}"; do
    program=$build/fuzz/${name}_fuzz
    [ -x "$program" ] || { echo "fuzz: no target $name" >&2; exit 2; }
    # New inputs go to a scratch corpus in the build directory; the committed seeds are only read.
    work=$build/fuzz/work/$name
    mkdir -p "$work"
    "$program" "$work" "$root/fuzz/corpus/$name" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -max_len="$(max_len "$name")" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz/artifacts/$name-" >"$build/fuzz/logs/$name.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    name=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/logs/$name.log" | grep -o '[0-9]*$' || true)
        echo "fuzz: $name ran ${runs:-?} inputs in ${seconds}s clean"
    else
        failed=1
        echo "fuzz: $name FAILED (log $build/fuzz/logs/$name.log)" >&2
        tail -n 60 "$build/fuzz/logs/$name.log" >&2
    fi
done
exit "$failed"
