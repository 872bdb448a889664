#!/usr/bin/env bash
# Installs mivex the ways a user does, into temporary folders, and uses each installation:
#  - `luarocks make` for Lua 5.2 and 5.4 into a fresh tree; the module is required from that tree;
#  - `cmake --install` right after scripts/example.sh; the module is required from the prefix, the
#    installed mivex-calc runs, and examples/cpp is built against the package config and run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)

# The module from an installation must load, name its release and compute.
check_module() {  # interpreter, LUA_CPATH
    local out
    out=$(LUA_CPATH="$2" "$1" -e 'local m = require "mivex"
        assert(package.loaded.mivex == m)
        m.def_basis{"e1", "e2"}
        m.def_sig(function(i, j) return i == j and 1 or 0 end)
        print(m._VERSION, tostring(m("(e1 + e2)*(e1 - e2)")))')
    if [ "$out" != "mivex $version	-2.00*e1^e2" ]; then
        echo "install check: $1 with $2 printed: $out" >&2
        exit 1
    fi
}

version=$(sed -n 's/^project(mivex VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
# luarocks make builds in the source folder (build.luarocks): it runs on a copy of the committed files
# and of the working changes, so the checkout is left as it is.
git -C "$root" ls-files -z --cached --others --exclude-standard |
    (cd "$root" && xargs -0 cp --parents -t "$work" 2>/dev/null) || true
for lua in 5.2 5.4; do
    (cd "$work" && luarocks --lua-version "$lua" make --tree "$work/tree" mivex-scm-1.rockspec >"$work/luarocks-$lua.log" 2>&1) ||
        { cat "$work/luarocks-$lua.log"; exit 1; }
    check_module "lua$lua" "$work/tree/lib/lua/$lua/?.so"
    echo "luarocks make (Lua $lua): installed and loaded"
done
"$work/tree/bin/mivex-calc" -e "e1*e1" >/dev/null

# cmake --install right after the README's example command.
MIVEX_BUILD_DIR="$work/build" bash "$root/scripts/example.sh" >/dev/null
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
check_module lua5.2 "$work/prefix/lib/lua/5.2/?.so"
[ "$("$work/prefix/bin/mivex-calc" --version)" = "mivex-calc $version" ]
cmake -S "$root/examples/cpp" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cpp" >/dev/null
[ "$("$work/cpp/evaluate")" = "-2.00*e1^e2" ]
echo "cmake --install: module, mivex-calc and the C++ package config work"
