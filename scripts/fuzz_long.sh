#!/usr/bin/env bash
# The long fuzz run, not part of CI: every fuzz target (or the ones named) for MIVEX_FUZZ_SECONDS
# each, 20 minutes by default and at least 10, side by side, from the committed seeds. It is
# scripts/fuzz.sh with a longer time; a crash, a sanitizer report or a leak fails it, and the input
# is kept in the build directory's fuzz/artifacts folder.
#   scripts/fuzz_long.sh [target ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${MIVEX_FUZZ_SECONDS:-1200}
if [ "$seconds" -lt 600 ]; then
    echo "fuzz_long: MIVEX_FUZZ_SECONDS is $seconds; the long run takes at least 600 per target" >&2
    exit 2
fi
MIVEX_FUZZ_SECONDS=$seconds exec bash "$root/scripts/fuzz.sh" "$@"
