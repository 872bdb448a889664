#!/bin/bash
# Runs one mivex-calc case: PROGRAM CASES_DIR NAME. NAME.args holds the arguments, one a line, with
# @CASES@ standing for CASES_DIR; NAME.in (optional) is standard input, else it is empty. NAME.out and
# NAME.err are the expected standard output and error (a missing file expects nothing), NAME.status the
# expected exit status (0 when missing).
set -u
program=$1
dir=$2
name=$3

args=()
while IFS= read -r line || [ -n "$line" ]; do
    args+=("${line//@CASES@/$dir}")
done <"$dir/$name.args"

input=/dev/null
[ -f "$dir/$name.in" ] && input="$dir/$name.in"
expected_status=0
[ -f "$dir/$name.status" ] && expected_status=$(cat "$dir/$name.status")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" "${args[@]}" <"$input" >"$work/out" 2>"$work/err"
status=$?
# Paths under the cases folder print as @CASES@, as the arguments wrote them.
sed -i "s|$dir|@CASES@|g" "$work/out" "$work/err"

failed=0
for stream in out err; do
    expected="$dir/$name.$stream"
    [ -f "$expected" ] || expected=/dev/null
    if ! diff -u --label "expected $name.$stream" --label "actual std$stream" "$expected" "$work/$stream"; then
        failed=1
    fi
done
if [ "$status" != "$expected_status" ]; then
    echo "exit status $status, expected $expected_status"
    failed=1
fi
exit $failed
