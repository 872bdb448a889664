-- The module entry: loading, version, from_number, to_number, handle recognition and lifecycle.
local m = require "mivex"

describe("loading", function()
    it("returns a table of functions with a metatable", function()
        check_equal("table", type(m))
        check_equal("function", type(m.version))
        check_equal("function", type(getmetatable(m).__gc))
        check_equal("function", type(getmetatable(m).__call))
    end)

    it("holds the 28 functions and the toolbox after them", function()
        local names = {"version", "def_basis", "def_sig", "def_bar", "from_string", "to_string",
            "to_latex_string", "from_number", "to_number", "sum", "add", "dif", "sub", "gp", "ip", "op",
            "gp_inv", "coef", "get_grade_part", "set_grade_part", "copy", "neg", "inverse", "right_inverse",
            "left_inverse", "reverse", "mag", "set_limits"}
        local toolbox = {"involute", "conjugate", "even", "odd", "grades", "lc", "rc", "sp", "comm", "acomm",
            "bar", "norm", "normalize", "sandwich", "project", "reject", "reflect", "dual", "undual", "meet",
            "join", "exp", "log", "sqrt", "blades", "from_blades", "coefs", "subs", "deriv", "chop",
            "set_format", "algebra"}
        local count = 0
        for key, value in pairs(m) do
            if key ~= "_VERSION" then
                check_equal("function", type(value), key)
                count = count + 1
            end
        end
        check_equal(28 + #toolbox, count)
        for _, name in ipairs(names) do check_equal("function", type(m[name]), name) end
        for _, name in ipairs(toolbox) do check_equal("function", type(m[name]), name) end
    end)
end)

describe("_VERSION", function()
    it("names the release the build was made for, in semantic form", function()
        local release = assert(os.getenv("MIVEX_EXPECTED_VERSION"), "the build passes its version")
        check_equal("mivex " .. release, m._VERSION)
        check_true(m._VERSION:match("^mivex %d+%.%d+%.%d+$") ~= nil, "major.minor.patch: " .. m._VERSION)
        check_equal("string", type(rawget(m, "_VERSION")), "a plain field of the module table")
    end)
end)

describe("version", function()
    it("is 0.8 rounded to single precision", function()
        check_equal(0.800000011920928955078125, m.version())
        check_true(m.version() ~= 0.8, "version differs from 0.8")
        check_equal(m.version(), m.version(1, 2, "x"))
    end)
end)

describe("from_number and to_number", function()
    it("round-trips numbers", function()
        local cases = {3, -2.5, 0, 1e300, 2 ^ -40}
        for _, x in ipairs(cases) do
            check_equal(x, m.to_number(m.from_number(x)), tostring(x))
        end
    end)

    it("converts strings that are numbers, reads other values as 0, uses the last argument", function()
        check_equal(2.5, m.to_number(m.from_number("2.5")))
        check_equal(0, m.to_number(m.from_number({})))
        check_equal(0, m.to_number(m.from_number("abc")))
        check_equal(7, m.to_number(m.from_number(1, 2, 7)))
    end)

    it("gives full userdata with the shared handle metatable", function()
        local h = m.from_number(1)
        check_equal("userdata", type(h))
        check_equal(_G.__mivex_userdata_metatable__, getmetatable(h))
        check_equal(getmetatable(h), getmetatable(m.from_number(2)))
    end)

    it("raises on missing arguments", function()
        check_error("The function \"from_number\" expects an argument.", m.from_number)
        check_error("The function \"to_number\" expects an argument.", m.to_number)
    end)

    it("refuses everything that is not a handle", function()
        local grab = "The function \"to_number\" failed to grab its argument as a multi-vector."
        local others = {3, "3", {}, true, print, coroutine.create(function() end), io.stdout}
        for _, v in ipairs(others) do check_error(grab, m.to_number, v) end
        check_error(grab, m.to_number, nil)
    end)

    it("refuses a collected handle", function()
        local h = m.from_number(4)
        getmetatable(h).__gc(h)
        getmetatable(h).__gc(h) -- a second collection frees nothing twice
        check_error("The function \"to_number\" failed to grab its argument as a multi-vector.", m.to_number, h)
    end)
end)

describe("handle metatable global", function()
    it("is recreated when set to nil, and old handles keep theirs", function()
        local old = m.from_number(1)
        local oldMeta = getmetatable(old)
        _G.__mivex_userdata_metatable__ = nil
        local new = m.from_number(2)
        check_true(getmetatable(new) ~= nil, "new handle has a metatable")
        check_true(getmetatable(new) ~= oldMeta, "a fresh metatable was made")
        check_equal(oldMeta, getmetatable(old))
        check_equal(1, m.to_number(old))
    end)

    it("is never a non-table value", function()
        for _, v in ipairs({42, "text", true, print}) do
            _G.__mivex_userdata_metatable__ = v
            local h = m.from_number(5)
            check_equal("table", type(getmetatable(h)))
            check_equal(5, m.to_number(h))
        end
    end)

    it("is used as given when a script stores its own table", function()
        local mine = {__gc = getmetatable(m.from_number(0)).__gc, mark = true}
        _G.__mivex_userdata_metatable__ = mine
        local h = m.from_number(6)
        check_equal(mine, getmetatable(h))
        check_equal(6, m.to_number(h))
        _G.__mivex_userdata_metatable__ = nil
    end)
end)

describe("opening twice", function()
    it("gives independent module tables that both work", function()
        package.loaded.mivex = nil
        local second = require "mivex"
        check_true(second ~= m, "a new module table")
        check_equal(3, second.to_number(m.from_number(3)))
        second = nil
        collectgarbage()
        check_equal(8, m.to_number(m.from_number(8)))
    end)
end)
