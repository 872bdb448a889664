-- Expression strings over a user-defined algebra: def_basis, def_sig, def_bar with from_string,
-- the module table's __call, calculator variables, and the reports of failing strings.
local m = require "mivex"

local algebras = require "algebras"
local orthonormal = algebras.orthonormal
local function conformal() algebras.conformal(m) end

describe("from_string", function()
    it("computes with an orthonormal basis", function()
        m.def_basis{"e1", "e2", "e3"}
        m.def_sig(orthonormal)
        local cases = {
            {"e1*e1", "1.00"},
            {"e1*e2", "e1^e2"},
            {"e2*e1", "-e1^e2"},
            {"e1 + 2*e2", "e1 + 2.00*e2"},
            {"e1^e2", "e1^e2"},
            {"e1.e1", "1.00"},
            {"(e1^e2)~", "-e1^e2"},
            {"(e1^e2)*(e1^e2)", "-1.00"},
            {"1/e1", "e1"},
            {"$a - $a", "0"},
            {"$a*e1 + e2", "a*e1 + e2"},
            {"3", "3.00"},
            {"0", "0"},
        }
        for _, c in ipairs(cases) do
            check_equal(c[2], m.to_string(m.from_string(c[1])), c[1])
        end
    end)

    it("is what calling the module table does", function()
        m.def_basis{"e1", "e2"}
        m.def_sig(orthonormal)
        check_equal(m.to_string(m.from_string("e1 + e2")), m.to_string(m("e1 + e2")))
        check_equal("3.00", m.to_string(m.from_string(3)))
        check_equal("e_{1}\\wedge e_{2}", m.to_latex_string(m("e1^e2")))
    end)

    it("knows the conformal null pair", function()
        conformal()
        check_equal("-1.00 + -ni^no", m.to_string(m("no*ni")))
        check_equal("-1.00 + ni^no", m.to_string(m("ni*no")))
        check_equal("0", m.to_string(m("no*no")))
        check_equal("-2.00*no", m.to_string(m("no*(ni*no)")))
    end)

    it("keeps calculator variables between calls, apart from Lua variables", function()
        m.def_basis{"e1", "e2"}
        m.def_sig(orthonormal)
        m.from_string("x = e1 + e2")
        check_equal("2.00", m.to_string(m("x*x")))
        local y = m.from_number(5)
        check_error("The function \"from_string\" failed to evaluate the expression \"y + 1\".\n\n" ..
            "Error: Failed to find variable \"y\" in the environment.\n" ..
            "Error: Failed to lookup variable \"y\".\n" ..
            "Error: Failed to evaluate left operand of binary operator.\n" ..
            "Error: Failed to evaluate binary operator operands.\n\n", m.from_string, "y + 1")
    end)

    it("reports only the messages of the failing call", function()
        m.def_basis{"e1"}
        local empty = "The function \"from_string\" failed to compiled the given expression \"\".\n\n" ..
            "Error: Could not find the evaluating token.\n\n"
        check_error(empty, m.from_string, "")
        check_error(empty, m.from_string, "")
        for _ = 1, 300 do pcall(m.from_string, "") end
        check_error(empty, m.from_string, "")
    end)

    it("says so when a failure comes without a message", function()
        check_error("The function \"from_string\" failed to compiled the given expression \"+\".\n\n" ..
            "Error: The expression failed without a message.\n\n", m.from_string, "+")
    end)

    it("keeps user text as data in its messages", function()
        local ok, err = pcall(m.from_string, "%s%n(")
        check_true(not ok, "a broken string fails")
        check_true(strip_position(err):find("\"%s%n(\"", 1, true) ~= nil, err)
    end)

    it("reads scientific notation in strings", function()
        m.def_basis{"e1", "e2"}
        m.def_sig(orthonormal)
        local cases = {
            {"1e-3", 0.001}, {"2.5e-1", 0.25}, {"1e+2", 100}, {"2.5E+2", 250}, {"1e5", 1e5},
            {"1e-3 - 1", 0.001 - 1}, {"2x", 2}, {"#\"1e-3\"", 0.001},
        }
        for _, c in ipairs(cases) do check_equal(c[2], m.to_number(m(c[1])), c[1]) end
        check_equal("3.00 + -e1", m.to_string(m("3e-e1")))
    end)

    it("takes a Lua number as its exact double", function()
        m.def_basis{"e1"}
        m.def_sig(orthonormal)
        for _, x in ipairs{1e-5, 1e20, 2 ^ 53, 2 ^ 53 + 2, 1 / 3, 0.1, -7.25, 1e-300, 1.7976931348623157e308} do
            check_equal(x, m.to_number(m.from_string(x)), "from_string(" .. tostring(x) .. ")")
            check_equal(x, m.to_number(m(x)), "m(" .. tostring(x) .. ")")
            check_equal(m.to_string(m.from_number(x)), m.to_string(m(x)), "printed " .. tostring(x))
        end
        check_equal("0", m.to_string(m(0)))
        check_equal("100000000000000000000.00", m.to_string(m(1e20)))
        check_equal(1e-5, m.to_number(m("e1") * m("e1") * 1e-5))
    end)

    it("refuses numbers beyond the range of a double", function()
        m.def_basis{"e1"}
        check_error("The function \"from_string\" failed to compiled the given expression \"1e999\".\n\n" ..
            "Error: The number \"1e999\" is beyond the range of a double.\n" ..
            "Error: Failed to create number from \"1e999\".\n\n", m.from_string, "1e999")
        check_error("The function \"from_string\" failed to evaluate the expression \"1e308*10*e1\".\n\n" ..
            "Error: The geometric product overflows the range of a double.\n" ..
            "Error: Failed to evaluate left operand of binary operator.\n" ..
            "Error: Failed to evaluate binary operator operands.\n\n", m.from_string, "1e308*10*e1")
        for _, x in ipairs{1 / 0, -1 / 0} do
            check_error("The function \"from_string\" expects a finite number, not " .. tostring(x) .. ".",
                m.from_string, x)
            check_error("The function \"from_string\" expects a finite number, not " .. tostring(x) .. ".", m, x)
        end
        local ok, err = pcall(m, 0 / 0)
        check_true(not ok and strip_position(err):find("expects a finite number, not ", 1, true) ~= nil, err)
    end)

    it("reads decimal numbers only", function()
        m.def_basis{"e1"}
        check_error("The function \"from_string\" failed to compiled the given expression \"0x10\".\n\n" ..
            "Error: The number \"0x10\" is not decimal: hexadecimal numbers are not read.\n" ..
            "Error: Failed to create number from \"0x10\".\n\n", m.from_string, "0x10")
    end)

    it("refuses a string with a NUL byte instead of compiling the part before it", function()
        m.def_basis{"e1", "e2"}
        m.def_sig(orthonormal)
        local function nul_at(n)
            return "The function \"from_string\" expects an expression without NUL bytes, but byte " .. n ..
                " is one."
        end
        local e1 = m("e1")
        local cases = {
            {"e1\0+ y", 3, function(s) return m(s) end},
            {"e1\0", 3, function(s) return m.from_string(s) end},
            {"\0", 1, function(s) return m.from_string(s) end},
            {"2\0", 2, function(s) return e1 + s end},  -- not a number text either
            {"e2\0junk", 3, function(s) return s * e1 end},
            {"e2\0", 3, function(s) return m.op(e1, s) end},
            {"nul_var = e1\0", 13, function(s) return m.sum(s, e1) end},
        }
        for _, c in ipairs(cases) do check_error(nul_at(c[2]), c[3], c[1]) end
        check_error("The function \"from_string\" failed to evaluate the expression \"nul_var\".\n\n" ..
            "Error: Failed to find variable \"nul_var\" in the environment.\n" ..
            "Error: Failed to lookup variable \"nul_var\".\n\n", m, "nul_var")
    end)

    it("compiles flat chains of any length, while nesting keeps its limit", function()
        m.def_basis{"e1", "e2"}
        m.def_sig(orthonormal)
        check_equal(20000, m.to_number(m("1" .. string.rep(" + 1", 19999))))
        check_equal("e1", m.to_string(m("e1" .. string.rep(" + e2 - e2", 5000))))
        check_equal(300 + 2, m.to_number(m(string.rep("1+(", 300) .. "2" .. string.rep(")", 300))))
        local ok, err = pcall(m, string.rep("1+(", 1001) .. "2" .. string.rep(")", 1001))
        check_true(not ok and err:find("failed to compiled the given expression", 1, true) ~= nil, err)
    end)

    it("reports the first 64 KiB of messages of a failure that leaves tens of thousands, and counts the rest", function()
        m.def_basis{"e1"}
        m('long_failure = "y' .. string.rep(" + 1", 20000) .. '"')
        local ok, err = pcall(m, "#long_failure")
        check_true(not ok, "the string fails")
        local report = strip_position(err)
        local start = "The function \"from_string\" failed to evaluate the expression \"#long_failure\".\n\n" ..
            "Error: Failed to find variable \"y\" in the environment.\n" ..
            "Error: Failed to lookup variable \"y\".\n" ..
            "Error: Failed to evaluate left operand of binary operator.\n"
        check_equal(start, report:sub(1, #start))
        -- Whole lines up to 64 KiB, then one that counts the others.
        check_true(#report > 65536 and #report < 65536 + 1200, #report .. " characters")
        local shown = select(2, report:gsub("\nError: ", "%0"))
        local rest = tonumber(report:match("\nError: (%d+) more messages are not shown%.\n\n$"))
        check_true(rest ~= nil, "the last line counts the messages not shown")
        -- Two messages for the missing y, two for each of the 20000 additions, two for running the string.
        check_equal(2 + 2 * 20000 + 2, shown - 1 + rest, "every message is shown or counted")
    end)

    it("raises on bad arguments", function()
        check_error("The function \"from_string\" expects an argument.", m.from_string)
        check_error("The function \"from_string\" expects its argument to be a string.", m.from_string, {})
        check_error("The function \"from_string\" expects its argument to be a string.", m.from_string, true)
    end)

    it("refuses a value that is not a multivector", function()
        check_error("The function \"from_string\" evaluated the expression \"\"text\"\" to a value that is not a multi-vector.",
            m.from_string, "\"text\"")
    end)

    it("knows no basis vector before def_basis, and the geometric functions but not the calculator's", function()
        m.def_basis{}
        local ok = pcall(m.from_string, "e1")
        check_true(not ok, "e1 is an unassigned variable")
        check_equal("2.00", m.to_string(m.from_string("reverse(2)")))
        for _, text in ipairs{"if(1, 2, 3)", "do(1)", "dump_vars()", "env_info()", "nosuch(1)"} do
            ok = pcall(m.from_string, text)
            check_true(not ok, text .. " is no function in the module")
        end
    end)
end)

describe("bar", function()
    it("follows the defined bar map", function()
        m.def_basis{"e1", "e1b", "no", "nob"}
        m.def_sig(orthonormal)
        m.def_bar(function(i)
            local partner = {2, 1, 4, 3}
            local sign = {1, 1, 1, -1}
            return partner[i], sign[i]
        end)
        local x = m("2*e1^no")
        check_equal("2.00*e1b^nob", m.to_string(x.bar(x)))
        check_equal("-no", m.to_string(m("nob").bar(m("nob"))))
    end)

    it("fails for a vector without a partner", function()
        m.def_basis{"e1"}
        check_error("The function \"bar\" failed to perform the desired operation.", m("e1").bar, m("e1"))
        check_equal("2.00", m.to_string(m("2").bar(m("2"))))
    end)
end)
