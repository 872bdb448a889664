#!/bin/bash
# Results of any length print whole, as results, in LaTeX and in dump_vars(): the cube of a symbolic
# multivector with a coefficient on each of the 16 blades of e0..e3, about 33000 characters of plain
# text, past the former 16384-character print buffer.
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$1"; failed=1; }

m='m = $alpha_of_the_multivector + $beta_of_the_multivector*e0 + $gamma_of_the_multivector*e1 + $delta_of_the_multivector*e2 + $epsilon_of_the_multivector*e3'
m+=' + $zeta_of_the_multivector*e0^e1 + $eta_of_the_multivector*e0^e2 + $theta_of_the_multivector*e0^e3 + $iota_of_the_multivector*e1^e2 + $kappa_of_the_multivector*e1^e3'
m+=' + $lambda_of_the_multivector*e2^e3 + $mu_of_the_multivector*e0^e1^e2 + $nu_of_the_multivector*e0^e1^e3 + $xi_of_the_multivector*e0^e2^e3'
m+=' + $omicron_of_the_multivector*e1^e2^e3 + $pi_of_the_multivector*e0^e1^e2^e3'

# The cube, printed as a result and then by dump_vars(), is the same text both times.
"$program" -e "$m" -e "c = m*m*m" -e "dump_vars()" >"$work/cube" 2>"$work/err"
[ $? = 0 ] || fail "the cube failed: $(head -c 300 "$work/err")"
cube=$(sed -n 2p "$work/cube")
[ "${#cube}" -gt 30000 ] || fail "the cube printed ${#cube} characters: ${cube:0:200}"
# It begins with the scalar part and ends with the blade e2^e3^... last in the order of blades.
case "$cube" in
    "alpha_of_the_multivector^3 + 3.00*alpha_of_the_multivector*beta_of_the_multivector^2 + "*"*e3") ;;
    *) fail "unexpected cube: ${cube:0:200} ... ${cube: -200}" ;;
esac
# The scalar and 15 blades with vectors, each of those with a coefficient of several terms before it.
blades=$(printf '%s' "$cube" | grep -o ')\*e[0-3]' | wc -l)
[ "$blades" = 15 ] || fail "the cube has $blades blades with vectors, not 15"
grep -qxF "c = $cube" "$work/cube" || fail "dump_vars() printed another text for c"
grep -qxF "m = $(sed -n 1p "$work/cube")" "$work/cube" || fail "dump_vars() printed another text for m"

"$program" --latex -e "$m" -e "m*m*m" >"$work/latex" 2>>"$work/err"
latex=$(sed -n 2p "$work/latex")
[ "${#latex}" -gt 30000 ] || fail "the LaTeX cube printed ${#latex} characters: ${latex:0:200}"
case "$latex" in
    "a_{lpha_of_the_multivector}^{3} + 3a_{lpha_of_the_multivector}b_{eta_of_the_multivector}^{2} + "*"e_3") ;;
    *) fail "unexpected LaTeX cube: ${latex:0:200} ... ${latex: -200}" ;;
esac
[ -s "$work/err" ] && fail "messages: $(head -c 300 "$work/err")"
exit $failed
