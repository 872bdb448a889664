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

    it("raises on bad arguments", function()
        check_error("The function \"from_string\" expects an argument.", m.from_string)
        check_error("The function \"from_string\" expects its argument to be a string.", m.from_string, {})
        check_error("The function \"from_string\" expects its argument to be a string.", m.from_string, true)
    end)

    it("refuses a value that is not a multivector", function()
        check_error("The function \"from_string\" evaluated the expression \"\"text\"\" to a value that is not a multi-vector.",
            m.from_string, "\"text\"")
    end)

    it("knows no basis vector before def_basis and no function names", function()
        m.def_basis{}
        local ok = pcall(m.from_string, "e1")
        check_true(not ok, "e1 is an unassigned variable")
        ok = pcall(m.from_string, "reverse(1)")
        check_true(not ok, "no function names in the module")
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
