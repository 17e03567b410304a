-- Stage 3, in a fresh process: factory programs chosen through Ardour's
-- preset interface, by URI and by label, change exactly the values the
-- program names and leave every other one as it was.
-- Usage: ardour7-lua select-preset.lua WORK_DIR
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local host = dofile(here .. "host.lua")
local work = arg[1]

local insert = host.open(work)
local plugin = insert:plugin(0)

-- Per program, the values it sets: a number where the parameter's 0-to-1
-- position is its value, true where only the change is checked.
local programs = {
  { uri = "VST3-P:" .. plugin:unique_id() .. ":0002", label = "Slow Traveler",
    sets = { ["Tilvar (VA-FM-WT-ADD)"] = 0.5, Motion = 1, Rate = true, Attack = true, Release = true } },
  { label = "FM Zone", sets = { ["Tilvar (VA-FM-WT-ADD)"] = 0.4, Motion = 0.1, Drive = 0.3 } },
}

local function holds(value, before, expected)
  if expected == true then return value ~= before end
  return value == host.single(expected)
end

local function reached(values, before, sets)
  for name, expected in pairs(sets) do
    if not holds(values[name], before[name], expected) then return false end
  end
  return true
end

for _, program in ipairs(programs) do
  local preset = program.uri and plugin:preset_by_uri(program.uri) or plugin:preset_by_label(program.label)
  host.check(preset and preset.label == program.label, "Ardour offers no program " .. (program.uri or program.label))

  local before = host.parameterValues(insert)
  host.check(plugin:load_preset(preset), "Ardour could not load " .. program.label)

  local after
  local arrived = host.waitUntil(function()
    after = host.parameterValues(insert)
    return reached(after, before, program.sets)
  end)
  host.check(arrived, program.label .. " did not set its values: " .. host.describeValues(after))

  -- A change to a value the program does not name would have arrived by now.
  sleep(0.2)
  after = host.parameterValues(insert)
  for name, value in pairs(after) do
    local named = program.sets[name] ~= nil
    host.check((value ~= before[name]) == named, string.format("%s %s %s (%.9g before, %.9g after)", program.label,
      named and "left" or "changed", name, before[name], value))
  end
end
