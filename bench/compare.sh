#!/usr/bin/env bash
# Runs the cases of bench/products.lua through the module and the same cases with ganja.js (installed
# with npm into a temporary folder), with the same coefficients and check values, and prints the ratios;
# then checks the toolbox's results of bench/toolbox_cases.lua against ganja.js in four diagonal metrics.
# Usage: bash bench/compare.sh [build directory with mivex.so, default build-bench]. Not part of CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
if [ ! -f "$build/mivex.so" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMIVEX_BENCHMARKS=ON -DMIVEX_TESTS=OFF >/dev/null
    cmake --build "$build" -j 8 >/dev/null
fi
for tool in node npm lua5.2; do
    command -v "$tool" >/dev/null || { echo "compare.sh needs $tool (Debian: apt-get install nodejs npm lua5.2)" >&2; exit 1; }
done
peer=$(mktemp -d)
trap 'rm -rf "$peer"' EXIT
(cd "$peer" && npm install --no-audit --no-fund --silent ganja.js >/dev/null)

cat >"$peer/cases.js" <<'JS'
// The cases of bench/products.lua in the peer: full multivectors with the same coefficients per blade.
const Algebra = require('ganja.js');
function coefficient(k, salt) {
    let c = ((k + 1) * 37 + salt * 11) % 23 - 11;
    if (c === 0) c = 1;
    return c / 4;
}
// The peer's index and sign of the blade with the given bit mask (bit v: vector v + 1).
function layout(A, n) {
    const basis = A.describe().basis;
    const index = {}, sign = {};
    basis.forEach((name, i) => {
        const digits = name === '1' ? [] : name.slice(1).split('').map(Number);
        let mask = 0, swaps = 0;
        for (let a = 0; a < digits.length; a++) {
            mask |= 1 << (digits[a] - 1);
            for (let b = a + 1; b < digits.length; b++) if (digits[a] > digits[b]) swaps++;
        }
        index[mask] = i;
        sign[mask] = swaps % 2 ? -1 : 1;
    });
    return {index, sign, size: basis.length, n};
}
function full(A, l, salt) {
    const x = new A();
    for (let mask = 0; mask < (1 << l.n); mask++) x[l.index[mask]] = l.sign[mask] * coefficient(mask, salt);
    return x;
}
function check(r, l) {
    let total = 0;
    for (let i = 0; i < l.size; i++) total += Math.abs(r[i]);
    return `scalar ${r[l.index[0]]}, sum of |c| ${total}`;
}
function time(f) {
    let count = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0;
    do {
        f();
        count++;
        elapsed = Number(process.hrtime.bigint() - start) / 1e9;
    } while (elapsed < 0.5);
    return elapsed / count;
}
function product(p, q) {
    const A = Algebra({p, q, r: 0, baseType: Float64Array});
    const l = layout(A, p + q);
    const x = full(A, l, 0), y = full(A, l, 1);
    let r;
    const t = time(() => { r = x.Mul(y); });
    return [t, check(r, l)];
}
const cases = {
    gp_euclidean3: () => product(3, 0),
    gp_cl41: () => product(4, 1),
    text8: () => {
        const A = Algebra({p: 3, q: 0, r: 0, baseType: Float64Array});
        let r;
        const t = time(() => {
            r = A.inline(new Function('return 2 + 3*1e1 + -1*1e2 + 0.5*1e3 + 2*1e12 + -3*1e13 + 1e23 + 4*1e123'))();
        });
        return [t, `scalar ${r[0]}`];
    },
};
const name = process.argv[2];
try {
    const [t, value] = cases[name]();
    console.log(`${t}\t${value}`);
} catch (e) {
    console.log(`n/a\t${String(e.message || e).split('\n')[0].slice(0, 60)}`);
}
JS

seconds() {  # "158 us" -> seconds
    awk -v v="$1" -v u="$2" 'BEGIN { f = u == "s" ? 1 : u == "ms" ? 1e-3 : 1e-6; printf "%.6g", v * f }'
}
printf '%-18s %14s %14s %8s  %s\n' case mivex ganja.js ratio "check values (mivex | ganja.js)"
for name in gp_euclidean3 gp_cl41 gp_conformal gp_symbolic3 square_euclidean9 square_oblique7 \
    square_vector200 sum5000_text sum5000_lua text8; do
    line=$(cd "$root" && LUA_CPATH="$build/?.so" lua5.2 bench/products.lua "$name")
    read -r _ value unit _ <<<"$line"
    ours=$(seconds "$value" "$unit")
    ourcheck=$(echo "$line" | sed 's/.*kB *//')
    peerline=$(cd "$peer" && node cases.js "$name" 2>/dev/null || true)
    theirs=${peerline%%$'\t'*}
    theircheck=${peerline#*$'\t'}
    if [ -z "$peerline" ] || [ "$theirs" = "n/a" ] || [ "$theircheck" = "undefined" ]; then
        printf '%-18s %12s s %14s %8s  %s\n' "$name" "$ours" n/a n/a "$ourcheck"
    else
        ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3g", a / b }')
        printf '%-18s %12s s %12.3g s %8s  %s | %s\n' "$name" "$ours" "$theirs" "$ratio" "$ourcheck" "$theircheck"
    fi
done

cat >"$peer/toolbox.js" <<'JS'
// The toolbox cases of bench/toolbox_cases.lua (read from standard input) computed again with the
// peer's own products, and the largest difference per operation, relative to the result's size.
const Algebra = require('ganja.js');
const [p, q, r] = process.argv.slice(2).map(Number);
const n = p + q + r;
const A = Algebra({p, q, r, baseType: Float64Array});
// The peer's index and sign of each blade mask (bit v: the v-th vector, e0 first when r = 1).
const first = r > 0 ? 0 : 1;
const index = {}, sign = {};
A.describe().basis.forEach((name, i) => {
    const digits = name === '1' ? [] : name.slice(1).split('').map(Number);
    let mask = 0, swaps = 0;
    for (let a = 0; a < digits.length; a++) {
        mask |= 1 << (digits[a] - first);
        for (let b = a + 1; b < digits.length; b++) if (digits[a] > digits[b]) swaps++;
    }
    index[mask] = i;
    sign[mask] = swaps % 2 ? -1 : 1;
});
const size = 1 << n;
const toPeer = c => { const x = new A(); for (let k = 0; k < size; k++) x[index[k]] = sign[k] * c[k]; return x; };
const fromPeer = x => { const c = []; for (let k = 0; k < size; k++) c[k] = sign[k] * x[index[k]]; return c; };
const popcount = k => { let c = 0; for (; k; k >>= 1) c += k & 1; return c; };
const scalar = s => { const x = new A(); x[0] = s; return x; };
const sub = (a, b) => toPeer(fromPeer(a).map((v, k) => v - fromPeer(b)[k]));
const scale = (a, s) => toPeer(fromPeer(a).map(v => v * s));
const grades = (a, keep) => toPeer(fromPeer(a).map((v, k) => keep(popcount(k)) ? v : 0));
const I = toPeer(Array.from({length: size}, (_, k) => k === size - 1 ? 1 : 0));
const degenerate = r > 0;
// dual x I^-1 and undual x I; the complements where I*I = 0, as the peer's own duality gives them.
const dual = x => degenerate ? x.Dual : x.Mul(I.Inverse);
const undual = x => degenerate ? x.UnDual : x.Mul(I);
const rev = x => x.Reverse;
const ops = {
    gp: (a, b) => a.Mul(b),
    op: (a, b) => a.Wedge(b),
    lc: (a, b) => a.LDot(b),
    rc: (a, b) => rev(rev(b).LDot(rev(a))),
    sp: (a, b) => grades(a.Mul(b), g => g === 0),
    comm: (a, b) => scale(sub(a.Mul(b), b.Mul(a)), 0.5),
    acomm: (a, b) => scale(a.Mul(b).Add(b.Mul(a)), 0.5),
    involute: a => a.Involute,
    conjugate: a => a.Conjugate,
    reverse: a => a.Reverse,
    even: a => grades(a, g => g % 2 === 0),
    odd: a => grades(a, g => g % 2 === 1),
    dual, undual,
    norm: a => scalar(Math.sqrt(Math.abs(a.Mul(a.Reverse)[0]))),
    normalize: a => scale(a, 1 / Math.sqrt(Math.abs(a.Mul(a.Reverse)[0]))),
    inverse: a => a.Inverse,
    meet: (a, b) => undual(dual(a).Wedge(dual(b))),
    sandwich: (v, x) => v.Mul(x).Mul(v.Inverse),
    reflect: (x, v) => scale(v.Mul(x).Mul(v.Inverse), -1),
    project: (a, b) => a.LDot(b).Mul(b.Inverse),
    reject: (a, b) => sub(a, a.LDot(b).Mul(b.Inverse)),
    exp: a => a.Exp(),
    log: a => a.Log(),
    sqrt: a => a.Log().Scale(0.5).Exp(),
};
const worst = {}, count = {}, refused = {};
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter(l => l);
for (const line of lines) {
    const [op, argsText, resultText] = line.split('\t');
    const args = JSON.parse(argsText).map(toPeer);
    const ours = JSON.parse(resultText);
    count[op] = (count[op] || 0) + 1;
    if (ours === null) { refused[op] = (refused[op] || 0) + 1; continue; }
    let theirs;
    try { theirs = fromPeer(ops[op](...args)); } catch (e) { worst[op] = NaN; continue; }
    const largest = Math.max(1, ...theirs.map(Math.abs));
    const d = Math.max(...theirs.map((v, k) => Math.abs(v - ours[k]))) / largest;
    worst[op] = Math.max(worst[op] || 0, isNaN(d) ? Infinity : d);
}
for (const op of Object.keys(count)) {
    const shown = worst[op] === undefined ? '-' : worst[op].toExponential(1);
    console.log(`${op}\t${count[op]}\t${refused[op] || 0}\t${shown}`);
}
JS

echo
echo "The toolbox against ganja.js: cases, cases refused by mivex, largest difference relative to the result"
printf '%-10s' operation
metrics=("3 0 0" "1 3 0" "3 0 1" "4 1 0")
for metric in "${metrics[@]}"; do printf '%22s' "Cl(${metric// /,})"; done
echo
tables=()
for metric in "${metrics[@]}"; do
    # shellcheck disable=SC2086
    tables+=("$(cd "$root" && LUA_CPATH="$build/?.so" lua5.2 bench/toolbox_cases.lua $metric |
        (cd "$peer" && node toolbox.js $metric))")
done
while IFS=$'\t' read -r op _; do
    printf '%-10s' "$op"
    for table in "${tables[@]}"; do
        row=$(awk -F'\t' -v op="$op" '$1 == op { printf "%3s %3s %9s", $2, $3, $4 }' <<<"$table")
        printf '%22s' "$row"
    done
    echo
done <<<"${tables[0]}"
