-- examples/conformal_toolbox.lua runs against the built module and prints what it promises.
local function run_capturing(path)
    local lines = {}
    local saved = print
    print = function(...)
        local parts = {}
        for i = 1, select("#", ...) do parts[#parts + 1] = tostring(select(i, ...)) end
        lines[#lines + 1] = table.concat(parts, "\t")
    end
    local ok, err = pcall(dofile, path)
    print = saved
    if not ok then error(err, 2) end
    return lines
end

describe("examples/conformal_toolbox.lua", function()
    it("builds a line, meets it with a sphere and moves a point with a motor made by exp", function()
        local expected = {
            "line:   e1^ni^no + e2^ni^no",
            "pair:   -e1^ni + -2.00*e1^no + -e2^ni + -2.00*e2^no",
            "p:      -0.7071*e1 + -0.7071*e2 + 0.5000*ni + no",
            "q:      0.7071*e1 + 0.7071*e2 + 0.5000*ni + no",
            "T:      1.00 + -e3^ni",
            "moved:  e2 + 2.0000*e3 + 2.5000*ni + no",
            "equals (0, 1, 2): true",
            "log:    -0.7854*e1^e2 + -e3^ni",
            "half:   0.7071*e1 + 0.7071*e2 + e3 + ni + no",
        }
        local lines = run_capturing("../../examples/conformal_toolbox.lua")
        check_equal(#expected, #lines, "line count")
        for i, line in ipairs(expected) do check_equal(line, lines[i], "line " .. i) end
    end)
end)
