-- Stage 2, in a fresh process: the saved session brings back every value
-- stage 1 left, in Ardour's controls (a VST3's; Ardour 7 shows an LV2's
-- properties only as it last set them) and in the plug-in, and exports again.
-- Usage: ardour7-lua reopen-session.lua WORK_DIR
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local host = dofile(here .. "host.lua")
local phrase = dofile(here .. "phrase.lua")
local work = arg[1]

local insert = host.open(work)
if not host.isLv2 then
  local saved = dofile(work .. "/values.lua")
  local reopened = host.parameterValues(insert)
  for name, value in pairs(saved) do
    host.check(reopened[name] == value, string.format("%s came back as %.9g, saved as %.9g", name,
      reopened[name] or 0 / 0, value))
  end
end
host.checkSavedValues(work, host.valuesWith({ cutoff = phrase.cutoffHz }), "after reopening")

host.export(work .. "/exports", "second", phrase.exportSeconds)
