-- Stage 3, in a fresh process: factory programs chosen through Ardour's
-- preset interface, by URI and by label, listed as factory presets, change
-- exactly the values the program names and leave every other one as it was:
-- in the plug-in's own saved state, and for a VST3 in Ardour's controls too
-- (Ardour 7 shows an LV2's properties only as it last set them).
-- Usage: ardour7-lua select-preset.lua WORK_DIR
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local host = dofile(here .. "host.lua")
local phrase = dofile(here .. "phrase.lua")
local work = arg[1]

local insert = host.open(work)
local plugin = insert:plugin(0)

-- Per program, the values it sets, by ID in their own units.
local programs = {
  { uri = host.isLv2 and host.lv2Uri .. ":preset3" or "VST3-P:" .. plugin:unique_id() .. ":0002",
    label = "Slow Traveler", sets = { tilvar = 0.5, motion = 1, rate = 0.08, attack = 0.8, release = 2 } },
  { label = "FM Zone", sets = { tilvar = 0.4, motion = 0.1, drive = 0.3 } },
}

-- What Ardour's VST3 controls show of a program's value: the 0-to-1
-- position, exact where that is the value itself, else only that it moved.
local function shown(parameter, value, before)
  if parameter.minimum == 0 and parameter.maximum == 1 and parameter.skew == 1 then
    return function(now) return now == host.single(value) end
  end
  return function(now) return now ~= before end
end

local function checkArdourControls(program, before)
  local expected = {}
  for id, value in pairs(program.sets) do
    local parameter = host.parameter(id)
    expected[parameter.name] = shown(parameter, value, before[parameter.name])
  end
  local function reached(values)
    for name, holds in pairs(expected) do
      if not holds(values[name]) then return false end
    end
    return true
  end

  local after
  local arrived = host.waitUntil(function()
    after = host.parameterValues(insert)
    return reached(after)
  end)
  host.check(arrived, program.label .. " did not set its values: " .. host.describeValues(after))

  -- A change to a value the program does not name would have arrived by now.
  sleep(0.2)
  after = host.parameterValues(insert)
  for name, value in pairs(after) do
    local named = expected[name] ~= nil
    host.check((value ~= before[name]) == named, string.format("%s %s %s (%.9g before, %.9g after)", program.label,
      named and "left" or "changed", name, before[name], value))
  end
end

local values = host.valuesWith({ cutoff = phrase.cutoffHz })
for _, program in ipairs(programs) do
  local preset = program.uri and plugin:preset_by_uri(program.uri) or plugin:preset_by_label(program.label)
  host.check(preset and preset.label == program.label, "Ardour offers no program " .. (program.uri or program.label))
  host.check(not preset.user, "Ardour lists " .. program.label .. " as a user preset, not a factory one")

  local before = host.parameterValues(insert)
  host.check(plugin:load_preset(preset), "Ardour could not load " .. program.label)
  if not host.isLv2 then checkArdourControls(program, before) end

  for id, value in pairs(program.sets) do values[id] = value end
  host.checkSavedValues(work, values, "after " .. program.label)
end
