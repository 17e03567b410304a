-- What the session stages share: finding QEL TILVAR in the session, its
-- parameters as Ardour sees them, and the export.
local host = {}

host.sessionName = "tilvar"
host.trackName = "Tilvar"
host.pluginName = "QEL TILVAR"

-- Our float WAV export preset, copied into the run's own configuration
-- folder by run.sh (export/qel-float-wav.preset).
local floatWavPreset = "8b7d6a1e-2f3c-4d5e-9a0b-1c2d3e4f5a6b"

function host.check(condition, message)
  if not condition then error(message, 0) end
end

-- The bundle under test, which run.sh names; another copy may be installed.
host.bundle = os.getenv("QEL_BUNDLE")

local function inBundle(path)
  return path:sub(1, #host.bundle + 1) == host.bundle .. "/"
end

-- Ardour's record of the bundle, from the scanner's cache.
function host.pluginInfo()
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.VST3 and inBundle(info.path) then return info end
  end
  host.check(false, "Ardour lists no VST3 plug-in from " .. host.bundle)
end

local function fileText(path)
  local file = io.open(path, "r")
  if not file then return nil end
  local text = file:read("a")
  file:close()
  return text
end

-- Ardour's scan log has the bundle scanned without error or message, and
-- its blacklist does not name it.
function host.checkScanLog()
  local log = fileText(os.getenv("XDG_CONFIG_HOME") .. "/ardour7/plugin_metadata/scan_log") or ""
  local entry = log:match('<PluginScanLogEntry type="VST3" path="' .. host.bundle:gsub("%p", "%%%0") .. '"[^>]*>')
  host.check(entry, "Ardour's scan log has no entry for " .. host.bundle)
  host.check(entry:match('scan%-result="(%d+)"') == "0" and entry:match('scan%-log="([^"]*)"') == "",
    "Ardour's scan log reports a problem: " .. entry)
  local blacklist = fileText(os.getenv("XDG_CACHE_HOME") .. "/ardour7/vst3_x64_blacklist.txt") or ""
  host.check(not blacklist:find(host.bundle, 1, true), "Ardour blacklisted " .. host.bundle)
end

function host.instrument()
  local route = Session:route_by_name(host.trackName)
  host.check(not route:isnil(), "no track named " .. host.trackName)
  local insert = route:to_track():the_instrument():to_insert()
  host.check(not insert:isnil(), "the track has no instrument")
  local path = insert:plugin(0):get_info().path
  host.check(inBundle(path), "the track's instrument is " .. path .. ", not the bundle under test")
  return insert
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

function host.setParameter(insert, name, value)
  local plugin = insert:plugin(0)
  for index = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(index) == name then
      host.check(ARDOUR.LuaAPI.set_processor_param(insert, index, value), "cannot set " .. name)
      return
    end
  end
  host.check(false, "no parameter named " .. name)
end

-- A value rounded to single precision, as the plug-in computes.
function host.single(x)
  return (string.unpack("<f", string.pack("<f", x)))
end
local single = host.single

-- The cutoff's 0-to-1 position for a frequency: its range is 20 Hz to
-- 20 kHz with a skew of 0.28, mapped in single precision.
function host.cutoffPosition(hz)
  local proportion = single(single(hz - 20) / single(20000 - 20))
  return single(proportion ^ single(0.28))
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
