-- A first look at mivex: load the module, make scalar multivectors and read them back.
local mivex = require "mivex"

print("mivex version " .. mivex.version())

local two = mivex.from_number(2)
local half = mivex.from_number("0.5")
print("to_number(from_number(2)) = " .. mivex.to_number(two))
print("to_number(from_number(\"0.5\")) = " .. mivex.to_number(half))

local ok, message = pcall(mivex.to_number, 3)
print("to_number(3) fails: " .. tostring(message))
