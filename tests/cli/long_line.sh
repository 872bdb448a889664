#!/bin/bash
# A 300000-character line (a number literal with that many digits, then a long variable name) is read
# whole: the first evaluates, the second is refused by the variable store with a cut message.
set -u
program=$1
digits=$(printf '%0300000d' 0)
name=$(printf 'v%.0s' $(seq 1 2000))
out=$(printf '1.%s1 + e1\n%s = 1\n' "$digits" "$name" | "$program" 2>"${TMPDIR:-/tmp}/mivex_long_line.$$")
status=$?
err=$(cat "${TMPDIR:-/tmp}/mivex_long_line.$$")
rm -f "${TMPDIR:-/tmp}/mivex_long_line.$$"
failed=0
[ "$out" = "1.00 + e1" ] || { echo "unexpected output: ${out:0:200}"; failed=1; }
[ "$status" = 1 ] || { echo "exit status $status, expected 1"; failed=1; }
first=$(printf '%s\n' "$err" | head -n 1)
[ "${#first}" -le $((7 + 1023)) ] || { echo "message longer than the formatting buffer"; failed=1; }
case "$first" in
    "Error: Failed to store variable \"vvvv"*) ;;
    *) echo "unexpected first message: ${first:0:200}"; failed=1 ;;
esac
exit $failed
