-- The LuaRocks build of mivex: `luarocks make [ROCKSPEC]` builds mivex.so with CMake for the Lua that
-- LuaRocks is configured for (--lua-version 5.1 ... 5.4) and installs it, with mivex-calc, into the tree.
-- mivex-scm-1 builds the current sources; mivex-X.Y.Z-1 (the same text with its version and tag) a release.
rockspec_format = "3.0"
package = "mivex"
version = "scm-1"
source = {
   url = "git+https://example.org/mivex/mivex.git",
}
description = {
   summary = "Symbolic geometric algebra for Lua",
   detailed = [[
Multivectors with numeric and symbolic coefficients in an algebra the script defines (basis names,
metric, bar map); geometric, inner and outer products, inverses, grade parts, and plain or LaTeX text.
Includes mivex-calc, a command-line calculator for the same algebra.
]],
   license = "MIT",
}
dependencies = {
   "lua >= 5.1, < 5.5",
}
build = {
   type = "cmake",
   variables = {
      CMAKE_BUILD_TYPE = "Release",
      CMAKE_INSTALL_PREFIX = "$(PREFIX)",
      CMAKE_INSTALL_BINDIR = "$(BINDIR)",
      MIVEX_LUA_INCDIR = "$(LUA_INCDIR)",
      MIVEX_LUA_MODULE_DIR = "$(LIBDIR)",
      MIVEX_INSTALL_CXX = "OFF",
      MIVEX_TESTS = "OFF",
   },
}
