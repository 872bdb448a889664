-- to_string, to_latex_string and tostring of handles, through the real interpreter: texts of numbers
-- in both forms and the exact messages of refused calls.
local mivex = require "mivex"

-- (Lua number, plain text, LaTeX text)
local numbers = {
    {2, "2.00", "2"},
    {0, "0", "0"},
    {1, "1.00", "1"},
    {-1, "-1.00", "-1"},
    {-0.5, "-0.50", "-0.5"},
    {100, "100.00", "100"},
    {1 / 3, "0.33", "0.333333"},
    {2.5, "2.50", "2.5"},
}

describe("to_string", function()
    it("prints numbers with two decimals", function()
        for _, row in ipairs(numbers) do
            check_equal(row[2], mivex.to_string(mivex.from_number(row[1])), "to_string of " .. row[1])
        end
    end)

    it("is the __tostring of every handle", function()
        for _, row in ipairs(numbers) do
            check_equal(row[2], tostring(mivex.from_number(row[1])), "tostring of " .. row[1])
        end
    end)

    it("prints the topmost of several values", function()
        check_equal("3.00", mivex.to_string(mivex.from_number(2), mivex.from_number(3)))
    end)

    it("accepts only handles", function()
        local grab = "The function \"to_string\" failed to grab its argument."
        check_error(grab, mivex.to_string, 3)
        check_error(grab, mivex.to_string, "2")
        check_error(grab, mivex.to_string, {})
        check_error(grab, mivex.to_string, nil)
    end)

    it("takes a number of decimals after the handle", function()
        check_equal("2.000", mivex.to_string(mivex.from_number(2), 3))
        check_equal("2", mivex.to_string(mivex.from_number(2), 0))
        local digits = "The function \"to_string\" expects a number of digits that is an integer from 0 to 17."
        check_error(digits, mivex.to_string, mivex.from_number(2), 18)
        check_error(digits, mivex.to_string, mivex.from_number(2), -1)
        check_error(digits, mivex.to_string, mivex.from_number(2), 1.5)
        check_equal("2.00", mivex.to_string(mivex.from_number(2)), "the default is back after the call")
    end)

    it("needs an argument", function()
        check_error("The function \"to_string\" expects 1 argument.", mivex.to_string)
    end)
end)

describe("to_latex_string", function()
    it("prints numbers without trailing zeros", function()
        for _, row in ipairs(numbers) do
            check_equal(row[3], mivex.to_latex_string(mivex.from_number(row[1])), "to_latex_string of " .. row[1])
        end
    end)

    it("accepts only handles", function()
        local grab = "The function \"to_latex_string\" failed to grab its argument."
        check_error(grab, mivex.to_latex_string, 2)
        check_error(grab, mivex.to_latex_string, "x")
        check_error(grab, mivex.to_latex_string, true)
    end)

    it("needs an argument", function()
        check_error("The function \"to_latex_string\" expects 1 argument.", mivex.to_latex_string)
    end)
end)

describe("texts of any length", function()
    -- The cube of a multivector with a symbolic coefficient on each of the 16 blades of a 4D algebra:
    -- about 6000 characters of plain text and 4800 of LaTeX, past the former 1024 and 2048.
    local function cube()
        mivex.def_basis{"e1", "e2", "e3", "e4"}
        mivex.def_sig(function(i, j) return i == j and 1 or 0 end)
        local x = mivex("$a + $b*e1 + $c*e2 + $d*e3 + $f*e4 + $g*e1^e2 + $h*e1^e3 + $j*e1^e4 + $k*e2^e3" ..
            " + $l*e2^e4 + $n*e3^e4 + $p*e1^e2^e3 + $q*e1^e2^e4 + $r*e1^e3^e4 + $s*e2^e3^e4 + $t*e1^e2^e3^e4")
        return x * x * x
    end
    -- The 15 blades with vectors, in the order they print (the byte order of their names).
    local blades = {"e1", "e1^e2", "e1^e2^e3", "e1^e2^e3^e4", "e1^e2^e4", "e1^e3", "e1^e3^e4", "e1^e4",
        "e2", "e2^e3", "e2^e3^e4", "e2^e4", "e3", "e3^e4", "e4"}

    it("print a sum of 300 blades whole", function()
        local names, terms, plain, latex = {}, {}, {}, {}
        for i = 1, 300 do
            names[i] = string.format("v%03d", i)
            terms[i] = (i % 7) .. ".5*" .. names[i]
            plain[i] = (i % 7) .. ".50*" .. names[i]
            latex[i] = (i % 7) .. ".5v_{" .. names[i]:sub(2) .. "}"
        end
        mivex.def_basis(names)
        mivex.def_sig(function(i, j) return i == j and 1 or 0 end)
        local sum = mivex(table.concat(terms, " + "))
        check_equal(table.concat(plain, " + "), mivex.to_string(sum))
        check_equal(table.concat(plain, " + "), tostring(sum))
        check_equal(table.concat(latex, " + "), mivex.to_latex_string(sum))
        check_true(#mivex.to_string(sum) > 3000)
    end)

    it("print whole, blade by blade as each blade prints alone", function()
        local c = cube()
        -- Each blade's coefficient has several terms, so it stands in parentheses before the vectors.
        local plain, latex = {mivex.to_string(mivex.coef(c, 1))}, {mivex.to_latex_string(mivex.coef(c, 1))}
        for _, b in ipairs(blades) do
            local coefficient = mivex.coef(c, b)
            check_true(#mivex.to_string(coefficient) > 20, b)
            plain[#plain + 1] = "(" .. mivex.to_string(coefficient) .. ")*" .. b
            latex[#latex + 1] = "\\left(" .. mivex.to_latex_string(coefficient) .. "\\right)" ..
                b:gsub("e(%d)", "e_{%1}"):gsub("%^", "\\wedge ")
        end
        local whole = table.concat(plain, " + ")
        check_true(#whole > 6000, #whole .. " characters")
        check_equal(whole, mivex.to_string(c))
        check_equal(whole, tostring(c))
        local wholeLatex = table.concat(latex, " + ")
        check_true(#wholeLatex > 4000, #wholeLatex .. " characters")
        check_equal(wholeLatex, mivex.to_latex_string(c))
        check_equal(wholeLatex, c:latex())
        check_equal("a^3 + 3.00*a*b^2 + ", whole:sub(1, 19))
    end)
end)
