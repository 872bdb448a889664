#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ (address and undefined-behaviour sanitizers, leak checks)
# and runs each one for a bounded time from its committed seed corpus, all targets side by side.
# A crash, a sanitizer report or a leak fails the run; the input is left in the build directory's
# fuzz/artifacts folder (see run_target for slow inputs).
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

# Runs one target until its time is up. An input that is merely slow (past -timeout) or that grows the
# process past the memory limit is no fault of the kind this run looks for: the exact algebra is
# exponential in the number of blades by design (a 32-blade inverse takes minutes). Such an input is
# reported and kept as an artifact, and fuzzing resumes for the time that is left. Every other stop,
# a crash, a sanitizer report, a leak or a single allocation past the limit, fails the target.
run_target() {
    local name=$1 program=$2
    local deadline=$((SECONDS + seconds)) attempt=0 slow=0 runs=0 remaining log rc n
    local dict=()
    [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
    # New inputs go to a scratch corpus in the build directory; the committed seeds are only read.
    local work=$build/fuzz/work/$name
    mkdir -p "$work"
    while :; do
        remaining=$((deadline - SECONDS))
        [ "$remaining" -ge 1 ] || break
        attempt=$((attempt + 1))
        log=$build/fuzz/logs/$name.$attempt.log
        rc=0
        "$program" "$work" "$root/fuzz/corpus/$name" "${dict[@]}" -max_total_time="$remaining" -timeout=10 \
            -rss_limit_mb=2048 -max_len="$(max_len "$name")" -print_final_stats=1 \
            -artifact_prefix="$build/fuzz/artifacts/$name-" >"$log" 2>&1 || rc=$?
        n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
        runs=$((runs + ${n:-0}))
        [ "$rc" -eq 0 ] && break
        if grep -qE 'ERROR: libFuzzer: (timeout after|out-of-memory \(used)' "$log"; then
            slow=$((slow + 1))
            echo "fuzz: $name: slow or memory-hungry input, not a fault; resuming:" \
                "$(grep -o "Test unit written to .*" "$log" | head -n 1)" >&2
            continue
        fi
        echo "fuzz: $name FAILED (log $log)" >&2
        grep -vE '^#[0-9]+' "$log" | tail -n 60 >&2
        return 1
    done
    echo "fuzz: $name ran $runs inputs in ${seconds}s without a fault ($slow slow inputs set aside)"
}

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/fuzz/artifacts" "$build/fuzz/logs"
pids=()
for name in "${targets[@]}"; do
    program=$build/fuzz/${name}_fuzz
    [ -x "$program" ] || { echo "fuzz: no target $name" >&2; exit 2; }
    run_target "$name" "$program" &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || failed=1
done
exit "$failed"
