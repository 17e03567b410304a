-- What the session stages share: finding QEL TILVAR in the session, its
-- parameters as Ardour sees them, and the export.
local host = {}
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local readPluginState = dofile(here .. "plugin-state.lua")

-- Every parameter: ID, name, range, skew and default in its own unit.
host.parameters = dofile(here .. "expected-parameters.lua")

host.sessionName = "tilvar"
host.trackName = "Tilvar"
host.pluginName = "QEL TILVAR"

-- Our float WAV export preset, copied into the run's own configuration
-- folder by run.sh (export/qel-float-wav.preset).
local floatWavPreset = "8b7d6a1e-2f3c-4d5e-9a0b-1c2d3e4f5a6b"

function host.check(condition, message)
  if not condition then error(message, 0) end
end

-- The format and bundle under test, which run.sh names; another copy may be
-- installed. Ardour knows an LV2 by its URI alone, and finds only the
-- bundle run.sh puts on its LV2 path.
host.format = os.getenv("QEL_FORMAT")
host.bundle = os.getenv("QEL_BUNDLE")
host.lv2Uri = os.getenv("QEL_LV2_URI")
host.isLv2 = host.format == "LV2"
host.pluginType = host.isLv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3

local function inBundle(path)
  return path:sub(1, #host.bundle + 1) == host.bundle .. "/"
end

local function isUnderTest(info)
  if host.isLv2 then return info.unique_id == host.lv2Uri end
  return inBundle(info.path)
end

-- Ardour's record of the bundle: the scanner's cache for a VST3, its own
-- LV2 discovery for an LV2.
function host.pluginInfo()
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == host.pluginType and isUnderTest(info) then return info end
  end
  host.check(false, "Ardour lists no " .. host.format .. " plug-in from " .. host.bundle)
end

local function fileText(path)
  local file = io.open(path, "r")
  if not file then return nil end
  local text = file:read("a")
  file:close()
  return text
end

local function escapedForPattern(text)
  return (text:gsub("%p", "%%%0"))
end

-- Ardour's scan log has the plug-in found without error, from the bundle
-- under test, and its blacklist does not name it.
function host.checkScanLog()
  local log = fileText(os.getenv("XDG_CONFIG_HOME") .. "/ardour7/plugin_metadata/scan_log") or ""
  local path = host.isLv2 and host.lv2Uri or host.bundle
  local entry = log:match('<PluginScanLogEntry type="' .. host.format .. '" path="' .. escapedForPattern(path) .. '"[^>]*>')
  host.check(entry, "Ardour's scan log has no entry for " .. path)
  host.check(entry:match('scan%-result="(%d+)"') == "0", "Ardour's scan log reports a problem: " .. entry)
  if host.isLv2 then
    local bundleUri = "file://" .. host.bundle:gsub(" ", "%%20") .. "/"
    host.check(entry:find("Bundle: " .. bundleUri, 1, true), "Ardour found the LV2 elsewhere: " .. entry)
  else
    host.check(entry:match('scan%-log="([^"]*)"') == "", "Ardour's scan log reports a problem: " .. entry)
    local blacklist = fileText(os.getenv("XDG_CACHE_HOME") .. "/ardour7/vst3_x64_blacklist.txt") or ""
    host.check(not blacklist:find(host.bundle, 1, true), "Ardour blacklisted " .. host.bundle)
  end
end

function host.instrument()
  local route = Session:route_by_name(host.trackName)
  host.check(not route:isnil(), "no track named " .. host.trackName)
  local insert = route:to_track():the_instrument():to_insert()
  host.check(not insert:isnil(), "the track has no instrument")
  host.check(isUnderTest(insert:plugin(0):get_info()), "the track's instrument is not the plug-in under test")
  return insert
end

-- The plug-in's own values by parameter ID, from the state it saved with
-- the session just now.
function host.savedValues(work)
  host.save()
  local insert = host.instrument()
  return readPluginState(work .. "/session", host.sessionName, host.format, insert:plugin(0):unique_id())
end

function host.parameter(id)
  for _, parameter in ipairs(host.parameters) do
    if parameter.id == id then return parameter end
  end
  host.check(false, "no parameter " .. id)
end

-- The defaults by ID, with `changes` (by ID, in their own units) over them.
function host.valuesWith(changes)
  local values = {}
  for _, parameter in ipairs(host.parameters) do values[parameter.id] = parameter.default end
  for id, value in pairs(changes or {}) do values[id] = value end
  return values
end

-- The plug-in's own state, saved with the session now, holds `expected`
-- (by ID, in their own units) to the rounding of a float's trip through 0 to 1.
function host.checkSavedValues(work, expected, when)
  local saved = host.savedValues(work)
  for _, parameter in ipairs(host.parameters) do
    local wanted, got = expected[parameter.id], saved[parameter.id]
    host.check(got and math.abs(got - wanted) <= 1e-5 * math.max(1, math.abs(wanted)),
      string.format("%s, the plug-in saved %s = %s, not %.9g", when, parameter.id, tostring(got), wanted))
  end
end

-- Values by parameter name, as Ardour reads them back from the plug-in.
-- For a VST3 parameter Ardour keeps the plug-in's plain value, which JUCE's
-- wrapper makes the normalised one.
function host.parameterValues(insert)
  local plugin = insert:plugin(0)
  local values = {}
  for index = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_input(index) then
      local value, ok = ARDOUR.LuaAPI.get_processor_param(insert, index, true)
      host.check(ok, "cannot read parameter " .. index)
      values[plugin:parameter_label(index)] = value
    end
  end
  return values
end

-- A value rounded to single precision, as the plug-in computes.
function host.single(x)
  return (string.unpack("<f", string.pack("<f", x)))
end
local single = host.single

-- A parameter's 0-to-1 position for a value in its own unit, mapped with
-- its skew in single precision, as the plug-in maps it.
function host.position(parameter, value)
  local proportion = single(single(value - parameter.minimum) / single(parameter.maximum - parameter.minimum))
  return single(proportion ^ single(parameter.skew))
end

-- Sets a parameter (a row of expected-parameters.lua) to a value in its own
-- unit, as a user does in Ardour's controls: a VST3 parameter takes its
-- position, an LV2 property the value itself.
function host.setParameter(insert, parameter, value)
  if host.isLv2 then
    local automatable = insert:to_automatable()
    local name = "property-" .. host.lv2Uri .. ":" .. parameter.id
    for id in automatable:all_automatable_params():iter() do
      local control = automatable:automation_control(id, false)
      if control:name() == name then
        control:set_value(value, PBD.GroupControlDisposition.NoGroup)
        return
      end
    end
    host.check(false, "Ardour offers no property " .. name)
  end

  local plugin = insert:plugin(0)
  for index = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(index) == parameter.name then
      host.check(ARDOUR.LuaAPI.set_processor_param(insert, index, host.position(parameter, value)),
        "cannot set " .. parameter.name)
      return
    end
  end
  host.check(false, "no parameter named " .. parameter.name)
end

function host.writeValues(path, values)
  local file = assert(io.open(path, "w"))
  file:write("return {\n")
  local names = {}
  for name in pairs(values) do names[#names + 1] = name end
  table.sort(names)
  for _, name in ipairs(names) do file:write(string.format("  [%q] = %.17g,\n", name, values[name])) end
  file:write("}\n")
  file:close()
end

function host.describeValues(values)
  local names = {}
  for name in pairs(values) do names[#names + 1] = name end
  table.sort(names)
  local parts = {}
  for _, name in ipairs(names) do parts[#parts + 1] = string.format("%s=%.9g", name, values[name]) end
  return table.concat(parts, ", ")
end

-- Exports the session's master bus, from the session's start for `seconds`,
-- to folder/name.wav as 32-bit float.
function host.export(folder, name, seconds)
  local export = Session:simple_export()
  host.check(export:set_preset(floatWavPreset), "Ardour did not find the float WAV export preset")
  export:set_name(name)
  export:set_folder(folder)
  export:set_range(0, seconds * Session:nominal_sample_rate())
  host.check(export:run_export(), "the export failed")
end

function host.open(work)
  host.check(load_session(work .. "/session", host.sessionName), "cannot open the saved session")
  return host.instrument()
end

-- Waits until `done()` holds, giving the engine's cycles time to carry the
-- plug-in's own parameter changes back to Ardour.
function host.waitUntil(done)
  for _ = 1, 100 do
    if done() then return true end
    sleep(0.02)
  end
  return false
end

function host.save()
  host.check(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
end

return host
