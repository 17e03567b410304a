-- Last stage: the same session through the VST3 and through the LV2 gives
-- the same samples, bit for bit, or within TOLERANCE where one is given.
-- Usage: ardour7-lua compare-formats.lua VST3_WORK_DIR LV2_WORK_DIR [TOLERANCE]
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local readWav = dofile(here .. "wav-file.lua")
local vst3Work, lv2Work = arg[1], arg[2]
local tolerance = tonumber(arg[3] or "0")

for _, name in ipairs({ "first", "second" }) do
  local vst3 = readWav(vst3Work .. "/exports/" .. name .. ".wav")
  local lv2 = readWav(lv2Work .. "/exports/" .. name .. ".wav")
  if #vst3.samples ~= #lv2.samples then
    error(string.format("the %s exports hold %d samples through the VST3, %d through the LV2", name, #vst3.samples,
      #lv2.samples), 0)
  end
  for i = 1, #vst3.samples do
    if math.abs(vst3.samples[i] - lv2.samples[i]) > tolerance then
      error(string.format("the %s exports differ at frame %d: %s through the VST3, %s through the LV2", name,
        (i - 1) // vst3.channels, vst3.samples[i], lv2.samples[i]), 0)
    end
  end
end
