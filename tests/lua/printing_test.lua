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
