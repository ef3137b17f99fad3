-- The test application: its arguments quoted, a greeting from a module found beside lua.exe and
-- a data file found beside this script, what came on standard input, a file written in the
-- current folder, and the exit code that follows "exit". With "env" first: the variable the
-- packed executable sets.
local greeting = require("greeting")

if arg[1] == "env" then
  io.write("variable: " .. (os.getenv("TEST_VARIABLE") or "unset") .. "\n")
  os.exit(0)
end
local input = io.read("a")
local quoted = {}
for i = 1, #arg do quoted[#quoted + 1] = string.format("%q", arg[i]) end
io.write("[" .. table.concat(quoted, ",") .. "]\n")
local folder = arg[0]:match("^(.*)[\\/]") or "."
local data = io.open(folder .. "\\data.txt"):read("l")
io.write(greeting("lua") .. ", " .. data .. "\n")
io.write("stdin: " .. string.format("%q", input) .. "\n")
io.stderr:write("arguments: " .. #arg .. "\n")
local written = io.open("written.txt", "wb")
written:write(table.concat(arg, "\n"))
written:close()
local code = 0
for i = 1, #arg do
  if arg[i] == "exit" then code = tonumber(arg[i + 1]) end
end
io.stdout:flush()
os.exit(code)
