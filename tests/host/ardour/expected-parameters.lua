-- The parameter table the C++ tests hold the plug-in to
-- (tests/support/ExpectedParameters.h), read rather than retyped: per
-- parameter its ID, name and default in its own unit, in table order.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local file = assert(io.open(here .. "../../support/ExpectedParameters.h", "r"))
local source = file:read("a")
file:close()

local number = "%s*(%-?[%d.]+)f,"
local row = '{%s*"([^"]+)",%s*"([^"]+)",' .. number .. number .. number .. number
local parameters = {}
for id, name, minimum, maximum, skew, default in source:gmatch(row) do
  parameters[#parameters + 1] = { id = id, name = name, minimum = tonumber(minimum), maximum = tonumber(maximum),
    skew = tonumber(skew), default = tonumber(default) }
end
if #parameters ~= 11 then error("read " .. #parameters .. " parameters from ExpectedParameters.h, not 11", 0) end
return parameters
