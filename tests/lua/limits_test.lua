-- The sizes at the Lua boundary: plain and LaTeX texts at and past the former limits of to_string
-- (1024) and to_latex_string (2048), which now print whole; names at and over the 511 characters of a
-- map key, composite variable names over their 512-byte field, the LaTeX names of basis vectors (128),
-- and messages over the calculator's 1024 and the Lua layer's 2048 characters, which are cut or refused.
local m = require "mivex"

local function name(first, length) return first .. string.rep("z", length - 1) end

-- Basis names whose sum prints in over 16384 characters, the calculator's print buffer.
local function huge_names()
    local names = {}
    for i = 1, 34 do names[i] = "n" .. i .. string.rep("x", 497) end
    return names
end

-- The from_string report, split into its lines.
local function report_lines(text)
    local ok, err = pcall(m.from_string, text)
    check_equal(false, ok, text:sub(1, 40))
    local lines = {}
    for line in strip_position(err):gmatch("[^\n]+") do lines[#lines + 1] = line end
    return lines, strip_position(err)
end

describe("the plain text of to_string", function()
    it("prints whole at 1023 characters, at 1024 and beyond", function()
        local a, b509, b510 = name("a", 511), name("b", 509), name("b", 510)
        m.def_basis{a, b509, b510}
        for _, text in ipairs{a .. " + " .. b509, a .. " + " .. b510, a .. " + " .. b509 .. " + " .. b510} do
            local x = m(text)
            check_equal(text, m.to_string(x), #text .. " characters")
            check_equal(text, tostring(x), #text .. " characters")
        end
    end)
end)

describe("the LaTeX text of to_latex_string", function()
    it("prints whole at 2047 characters, at 2048 and beyond", function()
        -- Fifteen LaTeX names of 127 characters, one of 97 or 98, joined by " + ": 2047 or 2048.
        local names, latex = {}, {}
        for i = 1, 15 do
            names[i] = name(string.char(96 + i), 124)
            latex[i] = string.char(96 + i) .. "_{" .. string.rep("z", 123) .. "}"
        end
        local function sum(last)
            local all = {unpack(names)}
            all[16] = last
            m.def_basis(all)
            return m(table.concat(all, " + "))
        end
        for _, c in ipairs{{94, 2047}, {95, 2048}, {400, 2077}} do
            local x = sum(name("p", c[1]))
            local expected = table.concat(latex, " + ") .. " + " ..
                ("p_{" .. string.rep("z", c[1] - 1) .. "}"):sub(1, 127)
            check_equal(c[2], #expected)
            check_equal(expected, m.to_latex_string(x), c[2] .. " characters")
            check_equal(expected, x.latex(x), c[2] .. " characters")
        end
    end)

    it("and to_string print a multivector over every former print buffer whole", function()
        local names = huge_names()
        m.def_basis(names)
        m.def_sig(function(i, j) return i == j and 1 or 0 end)
        local huge = m(table.concat(names, " + "))  -- over 16384 characters in either form
        -- The blades stand in the byte order of their names; each LaTeX name is cut to 127 characters.
        local sorted = {unpack(names)}
        table.sort(sorted)
        local latex = {}
        for i, n in ipairs(sorted) do latex[i] = ("n_{" .. n:sub(2) .. "}"):sub(1, 127) end
        local plain = table.concat(sorted, " + ")
        check_true(#plain > 16384)
        check_equal(plain, m.to_string(huge))
        check_equal(plain, tostring(huge))
        check_equal(table.concat(latex, " + "), m.to_latex_string(huge))
        check_equal(#names, m.to_number(huge % huge))
    end)
end)

describe("names", function()
    it("of basis vectors hold 511 characters; longer ones are refused", function()
        local at, over = name("k", 511), name("k", 512)
        m.def_basis{at}
        check_equal("2.00*" .. at, m.to_string(m("2*" .. at)))
        check_error("The function \"def_basis\" failed to register the basis vector \"" .. over ..
            "\".  It may be a duplicate.\n", m.def_basis, {"e1", over})
        check_equal("e1", m.to_string(m("e1")), "the names before the refused one stay defined")
    end)

    it("of basis vectors have LaTeX names cut to 127 characters", function()
        local cases = {
            {name("a", 124), "a_{" .. string.rep("z", 123) .. "}"},
            {name("a", 125), "a_{" .. string.rep("z", 124)},
            {name("a", 511), "a_{" .. string.rep("z", 124)},
            {name("c", 300) .. "b", "\\overbar{c}_{" .. string.rep("z", 114)},
        }
        for _, c in ipairs(cases) do
            m.def_basis{c[1]}
            check_equal(c[2], m.to_latex_string(m(c[1])), #c[1] .. " characters")
        end
    end)

    it("of calculator variables hold 511 characters; a longer one is not stored", function()
        m.def_basis{"e1"}
        local at, over = name("v", 511), name("w", 512)
        check_equal("e1", m.to_string(m(at .. " = e1")))
        check_equal("e1", m.to_string(m(at)))
        local lines = report_lines(over .. " = e1")
        check_equal("Error: Failed to store variable \"" .. over .. "\".", lines[2])
        check_equal("Error: Assignment operator failed to assign its right operand to its left operand.", lines[3])
    end)

    it("composed with \":\" hold 511 characters; a longer one is refused", function()
        m.def_basis{"e1"}
        local part = string.rep("y", 510)
        check_equal("3.00", m.to_string(m("x:\"" .. part .. "\" = 3")))
        check_equal("3.00", m.to_string(m("x" .. part)), "the composed name is an ordinary variable")
        local lines = report_lines("x:\"" .. part .. "y\" = 3")
        check_equal("Error: The variable name composed with \":\" is longer than 511 characters.", lines[2])
        lines = report_lines("x:\"" .. part .. "y\"")
        check_equal("Error: The variable name composed with \":\" is longer than 511 characters.", lines[2])
    end)

    it("composed from a value that prints past the calculator's buffer are refused", function()
        local names = huge_names()
        m.def_basis(names)
        m("h = " .. table.concat(names, " + "))
        m("g = " .. names[1] .. " + " .. names[2])
        local lines = report_lines("x:h")
        check_equal("Error: Failed to print multivector!", lines[2])
        check_equal(2, #lines)
        lines = report_lines("x:g")
        check_equal("Error: The variable name composed with \":\" is longer than 511 characters.", lines[2])
    end)
end)

describe("messages", function()
    it("of the calculator quote a long text by its first 200 bytes, then \"...\"", function()
        m.def_basis{"e1"}
        local long = string.rep("a ", 750)  -- operands side by side: it does not parse
        m("s = \"" .. long .. "\"")
        local lines = report_lines("#s")
        check_equal("Error: Could not find the evaluating token.", lines[2])
        check_equal("Error: The string \"" .. long:sub(1, 200) .. "...\" does not parse.", lines[3])
        check_equal("Error: Failed to refresh cache for string number \"" .. long:sub(1, 200) .. "...\".", lines[4])
        check_equal("Error: Failed to execute string argument of unary '#' operator.", lines[5])
        check_equal(5, #lines)
    end)

    it("of the calculator are cut to 1023 characters", function()
        m.def_basis{"e1"}
        local name = string.rep("q", 1500)
        local lines = report_lines(name .. " + 1")
        check_equal(7 + 1023, #lines[2])
        check_equal("Error: Failed to find variable \"" .. name:sub(1, 1023 - 25), lines[2])
    end)

    it("of from_string quote the expression by its first 200 bytes and keep every reason", function()
        m.def_basis{"e1"}
        local start = "The function \"from_string\" failed to "
        -- Two messages of 1023 characters: over the former 2047 of the whole message, which lost the last lines.
        local name = string.rep("q", 1500)
        local cases = {
            {string.rep("%s", 1500), "compiled the given expression", 1},
            {string.rep("u", 3000), "evaluate the expression", 2},
            {string.rep("!%n", 1000), "compiled the given expression", 1},
            {name .. " + 1", "evaluate the expression", 4},
        }
        for _, c in ipairs(cases) do
            local lines, whole = report_lines(c[1])
            check_equal(start .. c[2] .. " \"" .. c[1]:sub(1, 200) .. "...\".", lines[1], "the text is quoted as data")
            check_equal(c[3] + 1, #lines)
            for i = 2, #lines do check_equal("Error: ", lines[i]:sub(1, 7)) end
            check_equal("\n\n", whole:sub(-2))
        end
        local lines = report_lines(name .. " + 1")
        check_equal("Error: Failed to evaluate binary operator operands.", lines[5])
    end)

    it("show the control bytes of user text escaped", function()
        m.def_basis{"e1"}
        local lines, whole = report_lines("y + \27[31m\7z")
        check_equal("The function \"from_string\" failed to compiled the given expression \"y + \\x1b[31m\\x07z\".", lines[1])
        check_equal("Error: Failed to recognize token starting at: \"\\x1b[31m\\x07z\".", lines[2])
        check_true(not whole:find("[\1-\9\11-\31\127]"), "no control byte but the line feeds")
        m("t = \"\27]0;title\7\"")
        lines = report_lines("#t")
        check_equal("Error: Failed to recognize token starting at: \"\\x1b]0;title\\x07\".", lines[2])
    end)
end)
