-- Runs every example of a markdown file and compares its output with the output the file shows.
-- Which blocks run, and how their expected output is written, is described below; prose is ignored.
--
-- Usage: lua5.2 markdown_examples.lua [--all-fail] FILE.md BUILD_DIR
--
-- Fenced blocks (``` or ~~~, possibly indented; the indentation of the fence is removed from the
-- lines) are chosen by the first word of their info string:
--
--   ```lua      A Lua script, run by its own fresh interpreter with the built module on package.cpath
--               (require "mivex" loads BUILD_DIR/mivex.so). Each `-->` comment is one line of the
--               expected output, in order: the text after "--> " (or nothing after a bare "-->").
--               Standard output and standard error are compared together; the script must end
--               normally. A second word in the info string names a file, relative to the markdown
--               file's folder (```lua ../examples/rotations.lua): the block must then hold exactly
--               that file's text, so that a script shown in full is the script that is shipped.
--   ```console  A shell session. A line "$ COMMAND" runs COMMAND with bash in a scratch folder where
--               `build` is the build folder (so build/mivex-calc is the built calculator, which is also
--               on PATH); a command line ending in "\" goes on on the next line. The lines after it,
--               up to the next "$ " line, are its expected output (standard output and error
--               together, exit status not compared), except the lines that start with "mivex> ":
--               what follows that prompt is typed input, fed to the command's standard input.
--
-- Every other block (```sh, ```text, no info string ...) is shown only and never runs. A file with no
-- runnable block fails, so that a change of convention cannot turn the test into one that checks
-- nothing. With --all-fail the outcome is reversed: every runnable block must fail (used to check
-- that the runner itself catches wrong output).
--
-- Environment: MIVEX_EXAMPLE_PRELOAD, when set, is the LD_PRELOAD of the Lua interpreter that runs
-- the Lua examples (the sanitizer runtimes of an instrumented module); LUA52 names that interpreter
-- (lua5.2 by default).

local allFail = false
local args = {}
for _, a in ipairs(arg) do
    if a == "--all-fail" then allFail = true else args[#args + 1] = a end
end
local markdownPath, buildDir = args[1], args[2]
if not markdownPath or not buildDir then
    io.stderr:write("usage: lua5.2 markdown_examples.lua [--all-fail] FILE.md BUILD_DIR\n")
    os.exit(2)
end

local function shellQuote(s)
    return "'" .. s:gsub("'", "'\\''") .. "'"
end

local function readAll(command)
    local pipe = assert(io.popen(command, "r"))
    local text = pipe:read("*a")
    pipe:close()
    return text
end

local function writeFile(path, text)
    local f = assert(io.open(path, "wb"))
    f:write(text)
    f:close()
end

-- The blocks of the file: {line = number of the opening fence, kind = first info word, lines = {...}}.
local function readBlocks(path)
    local f = assert(io.open(path, "r"), "cannot read " .. path)
    local blocks, open = {}, nil
    local number = 0
    for line in f:lines() do
        number = number + 1
        if open then
            local indent, fence = line:match("^( *)([`~]+)%s*$")
            if fence and fence:sub(1, 1) == open.fence:sub(1, 1) and #fence >= #open.fence then
                blocks[#blocks + 1] = open
                open = nil
            else
                -- The fence's indentation is removed from the block's lines.
                local stripped = line
                local lead = #line:match("^ *")
                stripped = line:sub(math.min(lead, open.indent) + 1)
                open.lines[#open.lines + 1] = stripped
            end
        else
            local indent, fence, info = line:match("^( *)(```+)%s*([^`]*)$")
            if not fence then indent, fence, info = line:match("^( *)(~~~+)%s*(.*)$") end
            if fence then
                open = {line = number, indent = #indent, fence = fence, kind = info:match("^(%S*)"),
                        file = info:match("^%S+%s+(%S+)"), lines = {}}
            end
        end
    end
    f:close()
    if open then error(path .. ":" .. open.line .. ": the block opened here is never closed", 0) end
    return blocks
end

local scratch = readAll("mktemp -d"):gsub("%s+$", "")
assert(scratch ~= "", "mktemp -d failed")
local absoluteBuild = readAll("cd " .. shellQuote(buildDir) .. " && pwd"):gsub("%s+$", "")
os.execute("ln -s " .. shellQuote(absoluteBuild) .. " " .. shellQuote(scratch .. "/build"))

local lua = os.getenv("LUA52") or "lua5.2"
local preload = os.getenv("MIVEX_EXAMPLE_PRELOAD")

local markdownFolder = markdownPath:match("^(.*)/[^/]*$") or "."

-- Runs a Lua block; returns the expected and the actual output.
local function runLua(block)
    if block.file then
        local f = io.open(markdownFolder .. "/" .. block.file, "rb")
        local shipped = f and f:read("*a")
        if f then f:close() end
        local shown = table.concat(block.lines, "\n") .. "\n"
        if shipped ~= shown then
            return "the text of " .. block.file .. "\n", shipped and "another text\n" or "no such file\n"
        end
    end
    local expected, code = {}, {}
    for _, line in ipairs(block.lines) do
        code[#code + 1] = line
        local shown = line:match("%-%->(.*)$")
        if shown then expected[#expected + 1] = (shown:gsub("^ ", "", 1)) .. "\n" end
    end
    local script = scratch .. "/example.lua"
    writeFile(script, table.concat(code, "\n") .. "\n")
    local env = "LUA_CPATH=" .. shellQuote(absoluteBuild .. "/?.so") .. " "
    if preload and preload ~= "" then env = env .. "LD_PRELOAD=" .. shellQuote(preload) .. " " end
    local command = "cd " .. shellQuote(scratch) .. " && env " .. env .. shellQuote(lua) ..
        " example.lua 2>&1; echo \"[exit status $?]\""
    local output = readAll(command)
    -- A script that raises or crashes fails even when its output so far matched.
    local body, status = output:match("^(.*)%[exit status (%d+)%]\n$")
    if status ~= "0" then body = (body or output) .. "[exit status " .. tostring(status) .. "]\n" end
    return table.concat(expected), body
end

-- Runs a console block, command by command; returns the expected and the actual output.
local function runConsole(block)
    local expected, actual = {}, {}
    local i, lines = 1, block.lines
    while i <= #lines do
        local line = lines[i]
        local command = line:match("^%$ (.*)$")
        if not command then
            error(markdownPath .. ":" .. (block.line + i) .. ": a console block line before any \"$ \" command", 0)
        end
        while command:match("\\$") and i < #lines do
            i = i + 1
            command = command .. "\n" .. lines[i]
        end
        i = i + 1
        local input = {}
        while i <= #lines and not lines[i]:match("^%$ ") do
            local typed = lines[i]:match("^mivex> (.*)$") or (lines[i] == "mivex>" and "")
            if typed then
                input[#input + 1] = typed .. "\n"
            else
                expected[#expected + 1] = lines[i] .. "\n"
            end
            i = i + 1
        end
        writeFile(scratch .. "/input", table.concat(input))
        writeFile(scratch .. "/command.sh", command .. "\n")
        actual[#actual + 1] = readAll("cd " .. shellQuote(scratch) .. " && PATH=" .. shellQuote(absoluteBuild) ..
            ":\"$PATH\" bash command.sh <input 2>&1")
    end
    return table.concat(expected), table.concat(actual)
end

local runners = {lua = runLua, console = runConsole}

local ok, result = pcall(function()
    local ran, failed = 0, 0
    for _, block in ipairs(readBlocks(markdownPath)) do
        local run = runners[block.kind]
        if run then
            ran = ran + 1
            local expected, actual = run(block)
            if expected ~= actual then
                failed = failed + 1
                if not allFail then
                    io.stderr:write(string.format("%s:%d: the %s example prints other output.\n" ..
                        "--- expected\n%s--- actual\n%s---\n", markdownPath, block.line, block.kind,
                        expected, actual))
                end
            elseif allFail then
                io.stderr:write(string.format("%s:%d: the %s example was expected to fail but passed.\n",
                    markdownPath, block.line, block.kind))
            end
        end
    end
    return {ran = ran, failed = failed}
end)
os.execute("rm -rf " .. shellQuote(scratch))
if not ok then
    io.stderr:write(tostring(result) .. "\n")
    os.exit(1)
end
print(string.format("%s: %d examples run, %d with other output", markdownPath, result.ran, result.failed))
if result.ran == 0 then
    io.stderr:write(markdownPath .. ": no runnable example (```lua or ```console)\n")
    os.exit(1)
end
if allFail then os.exit(result.failed == result.ran and 0 or 1) end
os.exit(result.failed == 0 and 0 or 1)
