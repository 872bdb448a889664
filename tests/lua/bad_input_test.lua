-- A sweep of bad input over the whole Lua surface: every module function and every handle metamethod
-- called with nothing, too little, and values of every kind, also under a basis of odd names. Each
-- call must succeed or raise one of the module's own messages; the interpreter never crashes, and the
-- sanitizer build sees no leak or overflow when the state closes.
local m = require "mivex"

local orthonormal = require("algebras").orthonormal

-- Every message of the Lua layer, as printf formats. %s stands for any text, %d and %lld for an
-- integer, %f for a fixed-point number (or nan and inf).
local formats = {
    "The function \"%s\" doesn't take any arguments, yet is expected to grab arguments.",
    "The function \"%s\" encountered a singular multi-vector.",
    "The function \"%s\" expects %d argument(s).",
    "The function \"%s\" failed to create Lua user-data for the result.",
    "The function \"%s\" failed to grab argument %d.  Is it the right type?",
    "The function \"%s\" failed to perform the desired operation.",
    "The function \"%s\" failed to allocate memory for the result.",
    "The function \"%s\" has no module environment: its module was closed.",
    "The function \"%s\" ran past its limit of %d steps.",
    "The function \"%s\" ran past its limit of %d bytes of memory.",
    "The function \"%s\" was interrupted.",
    "The function \"coef\" expects its second argument to be a basis blade, not a blade in general and " ..
        "certainly not a non-homogeneous multivector.",
    "The function \"def_bar\" encountered an error while trying to evaluate the given function at index %d.",
    "The function \"def_bar\" expects 1 argument.",
    "The function \"def_bar\" expects a function as its one and only argument.",
    "The function \"def_bar\" expects a sign of -1 or +1, but got %lld.",
    "The function \"def_bar\" expects an index in the range [1,%d], but got %lld.",
    "The function \"def_bar\" expects the given function to return two numbers.  The first is an index, " ..
        "the second, a sign.",
    "The function \"def_bar\" failed to set the bar map at index %d with index %lld and sign %lld.",
    "The function \"def_basis\" encountered a non-string value in the given array.",
    "The function \"def_basis\" expects 1 argument.",
    "The function \"def_basis\" expects a table (array of strings) as its one and only argument.",
    "The function \"def_basis\" failed to register the basis vector \"%s\".  It may be a duplicate.\n",
    "The function \"def_sig\" encountered an error while trying to evaluate the given function at (%d,%d).",
    "The function \"def_sig\" expects 1 argument.",
    "The function \"def_sig\" expects a function as its one and only argument.",
    "The function \"def_sig\" expects the given function to always return a number.",
    "The function \"def_sig\" failed to set the basis vector IP table entry at (%d,%d) to %f.",
    "The function \"eq\" encountered an internal error while performing a difference operation.",
    "The function \"eq\" encountered an internal error while trying to grab the square magnitude of a difference.",
    "The function \"eq\" expects 2 arguments.",
    "The function \"eq\" failed to grab its first argument.",
    "The function \"eq\" failed to grab its second argument.",
    "The function \"from_number\" expects an argument.",
    "The function \"from_number\" failed to create a new multi-vector value on the stack.",
    "The function \"from_string\" evaluated the expression \"%s\" to a value that is not a multi-vector.",
    "The function \"from_string\" expects an argument.",
    "The function \"from_string\" expects its argument to be a string.",
    "The function \"from_string\" expects a finite number, not %f.",
    "The function \"from_string\" expects an expression without NUL bytes, but byte %d is one.",
    "The function \"from_string\" failed to allocate memory for the result of the given expression.",
    "The function \"from_string\" failed to create user-data for the result of the given expression.",
    "The function \"set_limits\" expects a table such as {steps = N, memory = BYTES}.",
    "The function \"set_limits\" expects the limit \"%s\" to be a whole number from 1 to 2^53, or math.huge " ..
        "or false for none.",
    "The function \"set_limits\" knows only the limits \"steps\" and \"memory\".",
    "The function \"to_latex_string\" expects 1 argument.",
    "The function \"to_latex_string\" failed to grab its argument.",
    "The function \"to_latex_string\" failed to print the given multivector in latex format.",
    "The function \"to_number\" encountered an internal error while trying to convert a scalar to a Lua number.",
    "The function \"to_number\" expects an argument.",
    "The function \"to_number\" failed to grab its argument as a multi-vector.",
    "The function \"to_number\" requires its multi-vector argument to be homogeneous of grade zero.",
    "The function \"to_string\" expects 1 argument.",
    "The function \"to_string\" failed to grab its argument.",
    "The function \"to_string\" failed to print the given multivector.",
    -- the toolbox
    "The function \"%s\" needs numeric coefficients here; substitute numbers for the symbols first.",
    "The function \"%s\" would need cos, sin, cosh, sinh or exp of a symbolic coefficient; substitute " ..
        "numbers for the symbols first.",
    "The function \"%s\" expects a rotor or motor (scalar, bivector and null 4-vector parts, times its " ..
        "reverse equal to 1).",
    "The function \"%s\" has no unique logarithm for the rotor -1 (a full turn).",
    "The function \"%s\" has no real value for this scalar.",
    "The function \"%s\" met a basis vector that is not part of the basis.",
    "The function \"%s\" needs a defined basis for the pseudoscalar.",
    "The function \"%s\" cannot normalize a multi-vector whose norm is zero.",
    "The function \"%s\" expects blades (multi-vectors of a single grade).",
    "The function \"%s\" has no finite real value for the given argument.",
    "The function \"%s\" expects 1 argument.",
    "The function \"%s\" expects an array of {blade = ..., coef = ...} tables.",
    "The function \"%s\" expects entry %d to be a {blade = ..., coef = ...} table.",
    "The function \"%s\" expects entry %d to have a blade.",
    "The function \"%s\" failed to read the %s of entry %d.",
    "The function \"%s\" failed to print a blade of the given multivector.",
    "The function \"%s\" expects a table of symbol = value as its second argument.",
    "The function \"%s\" expects the names of symbols (strings) as keys.",
    "The function \"%s\" takes at most %d symbols at once.",
    "The function \"%s\" expects a number, a string or a multi-vector for \"%s\".",
    "The function \"%s\" expects a scalar value for \"%s\".",
    "The function \"%s\" failed to substitute: a denominator became zero.",
    "The function \"%s\" expects the name of a symbol (a string) as its second argument.",
    "The function \"%s\" expects a tolerance that is a number not below 0.",
    "The function \"%s\" expects a number of digits that is an integer from 0 to %d.",
    "The function \"%s\" expects a table of options, such as {digits = 6}.",
    "The function \"%s\" failed to register the basis vector \"%s\".",
    "The function \"%s\" failed to set the signature at (%d,%d).",
    "The function \"%s\" has no stack room for %d basis vectors.",
    "The function \"%s\" knows the algebras \"g3\", \"sta\", \"pga3\" and \"cga3\", not \"%s\".",
    "The function \"%s\" expects a name (\"g3\", \"sta\", \"pga3\", \"cga3\") or a table {p = , q = , r = }.",
    "The function \"%s\" expects %s to be an integer from 0 to %d.",
    "The function \"%s\" expects p + q + r to be from 1 to %d.",
    "The function \"def_sig\" expects row %d of the matrix to be a table of %d numbers.",
}

-- The whole-text Lua pattern of a format.
local function pattern_of(format)
    local p = format:gsub("[%^%$%(%)%.%[%]%*%+%-%?]", "%%%0")
    p = p:gsub("%%lld", "\1"):gsub("%%d", "\1"):gsub("%%f", "\2"):gsub("%%s", "\3")
    p = p:gsub("\1", "%%-?%%d+"):gsub("\2", "%%-?[%%w%%.]+"):gsub("\3", ".*")
    return "^" .. p .. "$"
end

local patterns = {}
for i, format in ipairs(formats) do patterns[i] = pattern_of(format) end

-- The two reports of from_string: the expression, quoted by at most 200 bytes (then "...") with its
-- control bytes escaped, a blank line, then every one of the calculator's messages, one "Error: "
-- line each, and a blank line. A report has no length limit.
local reports = {
    "The function \"from_string\" failed to compiled the given expression \"",
    "The function \"from_string\" failed to evaluate the expression \"",
}

local function is_report(text)
    for _, start in ipairs(reports) do
        if text:sub(1, #start) == start then
            local body = text:find("\".\n\nError: ", #start, true)
            if not body then return false end
            local quoted = text:sub(#start + 1, body - 1)
            if quoted:find("%c") or #quoted:gsub("\\x%x%x", "?") > 203 then return false end
            local rest = text:sub(body + 4)
            if rest:sub(-2) ~= "\n\n" then return false end
            for line in rest:sub(1, -2):gmatch("(.-)\n") do
                if line:sub(1, 7) ~= "Error: " or line:find("%c") then return false end
            end
            return true
        end
    end
    return false
end

local function is_module_text(text)
    if is_report(text) then return true end
    if #text > 2047 then return false end
    for _, p in ipairs(patterns) do
        if text:find(p) then return true end
    end
    return false
end

-- A call from Lua code puts its position in front; a call through pcall has none, and then a text
-- in the message (such as ":1: ") must not be taken for one.
local function is_module_message(err)
    if type(err) ~= "string" then return false end
    return is_module_text(err) or is_module_text(strip_position(err))
end

-- What the script's own failing functions and tables raise; it passes through the module unchanged.
local script_error = setmetatable({}, {__tostring = function() return "the script's own error" end})

-- Runs a call; a failure must raise one of the module's messages. Gives the call's success.
local calls = 0
local function attempt(what, f, ...)
    calls = calls + 1
    local ok, err = pcall(f, ...)
    if not ok and err ~= script_error and not is_module_message(err) then
        error(what .. " raised a message that is not the module's: " .. tostring(err):sub(1, 300), 2)
    end
    return ok, err
end

local function upvalue_holder() return orthonormal end

-- Values of every kind a script can pass. Each entry is {description, value}.
local bad_values = {
    {"nil", nil},
    {"true", true},
    {"false", false},
    {"an empty table", {}},
    {"an array of strings", {"e1", "e2"}},
    {"a table whose reads fail", setmetatable({}, {__index = function() error(script_error) end})},
    {"a C function", math.max},
    {"a Lua function", function() return 1 end},
    {"a failing function", function() error(script_error) end},
    {"a coroutine", coroutine.create(function() end)},
    {"a foreign full userdata", io.stdout},
    {"a string that does not compile", "e1 +"},
    {"an unbalanced string", "((e1)"},
    {"a string with an unknown character", "e1 ! e2"},
    {"an empty string", ""},
    {"an unclosed string literal", "\"e1"},
    {"a string literal", "\"e1 + e2\""},
    {"a percent sign", "%"},
    {"format directives", "%s%n"},
    {"format directives around a name", "%d e1 %s%n %%"},
    {"NaN", 0 / 0},
    {"infinity", 1 / 0},
    {"minus infinity", -1 / 0},
    {"the text nan", "nan"},
    {"an infinite literal", "1e999"},
    {"a hexadecimal literal", "0x10"},
    {"a string with a NUL byte", "e1\0 + e2"},
    {"a number text with a NUL byte", "2\0"},
    {"an unknown variable", "never_assigned"},
    {"a huge integer", 2 ^ 63},
    {"minus zero", -0.0},
}
-- A script makes a light userdata with debug.upvalueid, which every Lua but 5.1 has.
if debug.upvalueid then
    table.insert(bad_values, 11, {"a light userdata", debug.upvalueid(upvalue_holder, 1)})
end

-- Texts of 1 MiB, tried in fewer call shapes because every call compiles them. (A text of a million
-- tokens is tried once, below: each of its compilations makes a million tokens.)
local huge_values = {
    {"a huge name", string.rep("x", 1024 * 1024)},
    {"a huge number", string.rep("9", 1024 * 1024)},
    {"a huge text of format directives", string.rep("%s%n", 256 * 1024)},
}

local module_functions = {
    "version", "def_basis", "def_sig", "def_bar", "from_string", "to_string", "to_latex_string",
    "from_number", "to_number", "sum", "add", "dif", "sub", "gp", "ip", "op", "gp_inv", "coef",
    "get_grade_part", "set_grade_part", "copy", "neg", "inverse", "right_inverse", "left_inverse",
    "reverse", "mag", "set_limits",
    "involute", "conjugate", "even", "odd", "grades", "lc", "rc", "sp", "comm", "acomm", "bar", "norm",
    "normalize", "sandwich", "project", "reject", "reflect", "dual", "undual", "meet", "join", "exp", "log",
    "sqrt", "blades", "from_blades", "coefs", "subs", "deriv", "chop", "set_format", "algebra",
}

local metamethods = {
    "__add", "__sub", "__mul", "__mod", "__concat", "__pow", "__div", "__len", "__unm", "__index",
    "__newindex", "__eq", "__tostring",
}

-- Every call shape: nothing, one bad value, and bad values beside good handles in every position.
local function sweep(what, f, good)
    attempt(what .. "()", f)
    for _, entry in ipairs(bad_values) do
        local name, v = entry[1], entry[2]
        local label = what .. " with " .. name
        attempt(label, f, v)
        attempt(label .. " twice", f, v, v)
        attempt(label .. " after a handle", f, good(), v)
        attempt(label .. " before a handle", f, v, good())
        attempt(label .. " third", f, good(), good(), v)
        attempt(label .. " second of three", f, good(), v, good())
        attempt(label .. " first of three", f, v, good(), good())
    end
    for _, entry in ipairs(huge_values) do
        attempt(what .. " with " .. entry[1], f, entry[2])
        attempt(what .. " with " .. entry[1] .. " after a handle", f, good(), entry[2])
    end
end

local function define_algebra()
    require("algebras").conformal(m)
    m.def_bar(function(i) return i, 1 end)
end

local function good_handle() return m("1 + e1 + 2*e1^e2") end

-- define restores the algebra, which every call of a definition function resets.
local function sweep_everything(good, define)
    for _, name in ipairs(module_functions) do
        local f = m[name]
        if name:sub(1, 4) == "def_" or name == "algebra" or name == "set_format" then
            f = function(...)
                local results = pack(pcall(m[name], ...))
                define()
                m.set_format{}
                if not results[1] then error(results[2], 0) end
            end
        end
        sweep("m." .. name, f, good)
    end
    local meta = getmetatable(good())
    for _, name in ipairs(metamethods) do
        sweep(name, meta[name], good)
    end
    sweep("the module's __call", getmetatable(m).__call, good)
end

describe("the message check", function()
    it("tells the module's messages from others", function()
        local module_messages = {
            "f.lua:3: The function \"gp\" failed to grab argument 2.  Is it the right type?",
            "The function \"def_bar\" expects an index in the range [1,5], but got -7.",
            "The function \"def_sig\" failed to set the basis vector IP table entry at (1,2) to -nan.",
            "The function \"from_string\" failed to compiled the given expression \"(\".\n\n" ..
                "Error: Unbalanced parenthesis encountered!\nError: Could not find the evaluating token.\n\n",
            "The function \"from_string\" failed to evaluate the expression \"" .. string.rep("y", 199) ..
                "\\x1b...\".\n\n" .. string.rep("Error: Failed to find variable \"y\" in the environment.\n", 100) .. "\n",
        }
        for _, text in ipairs(module_messages) do check_true(is_module_message(text), text) end
        local others = {
            "attempt to index a nil value",
            "f.lua:3: The function \"gp\" failed to grab argument two.  Is it the right type?",
            "The function \"from_string\" failed to compiled the given expression \"(\".\n\nboom\n",
            "The function \"from_string\" failed to compiled the given expression \"\27[2J\".\n\nError: x\n\n",
            "The function \"from_string\" failed to compiled the given expression \"" .. string.rep("y", 300) ..
                "\".\n\nError: x\n\n",
            "The function \"from_string\" failed to compiled the given expression \"(\".\n\nError: x\n",
            "The function \"to_string\" failed to grab its argument." .. string.rep(" ", 2048),
            "x:1: attempt to index a nil value",
            42,
        }
        for _, text in ipairs(others) do check_true(not is_module_message(text), tostring(text)) end
    end)
end)

describe("every function and metamethod", function()
    it("succeeds or raises one of the module's messages for any argument", function()
        define_algebra()
        calls = 0
        sweep_everything(good_handle, define_algebra)
        check_true(calls > 5000, "the sweep made " .. calls .. " calls")
    end)

    it("keeps working afterwards", function()
        define_algebra()
        check_equal("1.00 + e1 + 2.00*e1^e2", m.to_string(good_handle()))
        check_equal("2.00", tostring((m("e1") * 2) % m("e1")))
    end)
end)

describe("the collector called by hand", function()
    it("ignores what is no handle and frees a handle once", function()
        define_algebra()
        local gc = getmetatable(good_handle()).__gc
        for _, entry in ipairs(bad_values) do
            attempt("__gc with " .. entry[1], gc, entry[2])
        end
        local h = good_handle()
        gc(h)
        gc(h)
        check_error("The function \"to_string\" failed to grab its argument.", m.to_string, h)
        check_error("The function \"gp\" failed to grab argument 1.  Is it the right type?", m.gp, h, 1)
        check_error("The function \"eq\" failed to grab its first argument.", function() return h == good_handle() end)
        check_equal("function", type(h.copy), "a collected handle still answers its keys")
        check_error("The function \"copy\" failed to grab argument 1.  Is it the right type?", h.copy, h)
    end)
end)

describe("operators", function()
    it("on a handle and any value raise the module's messages", function()
        define_algebra()
        local h = good_handle()
        local operations = {
            function(v) return h + v end, function(v) return v + h end, function(v) return h - v end,
            function(v) return v - h end, function(v) return h * v end, function(v) return v * h end,
            function(v) return h % v end, function(v) return v % h end, function(v) return h .. v end,
            function(v) return v .. h end, function(v) return h ^ v end, function(v) return v ^ h end,
            function(v) return h / v end, function(v) return v / h end, function(v) return h[v] end,
            function(v) h[v] = good_handle() end, function(v) if v ~= nil then h[1] = v end end,
            function(v) return h == v end,
        }
        for i, operation in ipairs(operations) do
            for _, list in ipairs{bad_values, huge_values} do
                for _, entry in ipairs(list) do
                    attempt("operation " .. i .. " with " .. entry[1], operation, entry[2])
                end
            end
        end
        check_equal("2.00", tostring(#m("e1 + e2") * #m("e1 + e2")))
    end)
end)

describe("a text of a million tokens", function()
    it("is refused by from_string and by the operations that compile it", function()
        define_algebra()
        local text = string.rep("(", 1024 * 1024)
        local report = "The function \"from_string\" failed to compiled the given expression \""
        for _, call in ipairs{function() return m(text) end, function() return m.sum(good_handle(), text) end} do
            local ok, err = attempt("a million parentheses", call)
            check_equal(false, ok)
            local message = strip_position(err)
            check_equal(report .. string.rep("(", 200) .. "...\".\n\nError: ", message:sub(1, #report + 214),
                "the expression is quoted by its first 200 bytes")
            check_true(is_report(message), "every reason follows in full")
        end
    end)
end)

describe("numbers that are no finite value", function()
    it("enter and leave handles without breaking them", function()
        define_algebra()
        for _, x in ipairs{0 / 0, 1 / 0, -1 / 0} do
            local h = m.from_number(x)
            local plain = m.to_string(h)
            check_true(type(plain) == "string" and #plain > 0, "plain text of " .. tostring(x))
            attempt("to_number of " .. tostring(x), m.to_number, h)
            for _, name in ipairs{"neg", "inverse", "left_inverse", "reverse", "mag", "copy"} do
                attempt(name .. " of " .. tostring(x), m[name], h)
            end
            for _, name in ipairs{"sum", "dif", "gp", "ip", "op", "gp_inv", "coef", "get_grade_part"} do
                attempt(name .. " of " .. tostring(x) .. " and e1", m[name], h, "e1")
                attempt(name .. " of e1 and " .. tostring(x), m[name], "e1", h)
            end
            attempt("grade " .. tostring(x), function() return m("e1")[x] end)
            attempt("set grade " .. tostring(x), m.set_grade_part, good_handle(), x, "e2")
            attempt("equality with " .. tostring(x), function() return h == m.from_number(x) end)
        end
        -- An infinite number and the difference of two make coefficients that are no number. A string
        -- cannot make one: the literal 1e999 is refused.
        local inf = m.from_number(1 / 0)
        check_true(not pcall(m, "1e999"), "1e999 is no number of the language")
        check_true(type(m.to_string(inf - inf)) == "string")
        check_true(type(m.to_latex_string(inf * m("e1"))) == "string")
    end)
end)

describe("a basis of odd names", function()
    local long = string.rep("q", 600)

    it("refuses what it cannot hold and keeps what came before", function()
        local cases = {
            {{"e1", "e1"}, "e1"},
            {{"x", long}, long},
            -- Control bytes of the name are shown escaped.
            {{"\27[2J", "\27[2J"}, "\\x1b[2J"},
            {{"a", "b", "a"}, "a"},
        }
        for _, c in ipairs(cases) do
            check_error("The function \"def_basis\" failed to register the basis vector \"" .. c[2] ..
                "\".  It may be a duplicate.\n", m.def_basis, c[1])
        end
        check_equal("b", m.to_string(m("b")), "b stays defined after the failed duplicate a")
    end)

    it("takes the empty name, names ending in b and numbers, and survives the sweep", function()
        local names = {"", "b", "xb", "nob", "e1", 1, 2.5, -3, 1e300, 1 / 0, "%s%n"}
        local function define_odd()
            m.def_basis(names)
            m.def_sig(function(i, j) return (i == j) and (i % 2 == 0 and -1 or 1) or 0 end)
            -- Every vector's bar is the next one, round the end, with the sign -1.
            m.def_bar(function(i) return i % #names + 1, -1 end)
        end
        define_odd()
        check_equal("-1.00", m.to_string(m("b*b")))
        check_equal("1.00", m.to_string(m("xb*xb")))
        check_equal("\\overbar{}_{}", m.to_latex_string(m("b")))
        check_equal("\\overbar{x}_{}", m.to_latex_string(m("xb")))
        check_equal("\\overbar{o}", m.to_latex_string(m("nob")))
        check_equal("-xb", m.to_string(m("b").bar(m("b"))))
        -- The names of numbers are their texts, but inside a string a number is a number.
        check_equal("1.00", m.to_string(m("1")))
        check_equal("inf", m.to_string(m("inf")), "inf names a basis vector")
        check_equal("-1.00", m.to_string(m("inf*inf")), "the tenth name has the signature -1")
        -- The empty name is reached only as a bar partner: of the last vector, "%s%n".
        m.def_bar(function(i) return 1, 1 end)
        local nameless = m("b").bar(m("b"))
        check_equal("_{}", m.to_latex_string(nameless))
        check_equal("1.00", m.to_string(nameless * nameless))
        check_true(type(m.to_string(nameless)) == "string")

        local function odd_handle() return m("b + 2*xb^nob + inf") end
        calls = 0
        sweep_everything(odd_handle, define_odd)
        check_true(calls > 5000, "the sweep made " .. calls .. " calls")
    end)
end)
