-- Stage 4: the exports against each other, against the phrase, and against
-- tilvar-render playing the same notes with the same settings.
-- Usage: ardour7-lua check-exports.lua WORK_DIR RENDER_COMMAND
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local phrase = dofile(here .. "phrase.lua")
local readWav = dofile(here .. "wav-file.lua")
local work, renderCommand = arg[1], arg[2]

-- The session keeps the default release.
local releaseSeconds = 0.5
-- Quietest level a sounding note may have in its first tenth of a second.
local soundingPeak = 0.01

local failures = {}
local function check(condition, message)
  if not condition then failures[#failures + 1] = message end
  return condition
end

local secondsPerBeat = 60 / phrase.tempo
local lastNoteEnd = 0
for _, note in ipairs(phrase.notes) do
  lastNoteEnd = math.max(lastNoteEnd, (note[1] + note[2]) * secondsPerBeat)
end

local function shellQuoted(text)
  return "'" .. text:gsub("'", "'\\''") .. "'"
end

local renderPath = work .. "/render.wav"
local render = table.concat({ shellQuoted(renderCommand), "--plugin", shellQuoted(os.getenv("QEL_BUNDLE")),
  "--midi", shellQuoted(work .. "/phrase.mid"), "--set", "cutoff=" .. phrase.cutoffHz, "--rate", phrase.sampleRate,
  "--format float", "--tail", phrase.exportSeconds - lastNoteEnd, "--out", shellQuoted(renderPath) }, " ")
if not os.execute(render) then error("the render failed: " .. render, 0) end

local frames = phrase.exportSeconds * phrase.sampleRate
local first = readWav(work .. "/exports/first.wav")
local second = readWav(work .. "/exports/second.wav")
local rendered = readWav(renderPath)

local function peak(wav, fromSeconds, toSeconds)
  local level = 0
  for i = math.floor(fromSeconds * wav.rate) * wav.channels + 1, math.floor(toSeconds * wav.rate) * wav.channels do
    level = math.max(level, math.abs(wav.samples[i]))
  end
  return level
end

for name, wav in pairs({ first = first, second = second }) do
  check(wav.channels == 2 and wav.rate == phrase.sampleRate and wav.frames == frames, string.format(
    "the %s export has %d channels at %d Hz, %d frames; expected 2 at %d Hz, %d", name, wav.channels, wav.rate,
    wav.frames, phrase.sampleRate, frames))

  for i, sample in ipairs(wav.samples) do
    if not check(sample == sample and math.abs(sample) ~= math.huge,
      string.format("the %s export holds %s at frame %d", name, sample, (i - 1) // wav.channels)) then break end
  end

  for _, note in ipairs(phrase.notes) do
    local onset = note[1] * secondsPerBeat
    local level = peak(wav, onset, math.min(onset + 0.1, onset + note[2] * secondsPerBeat))
    check(level >= soundingPeak, string.format("the %s export peaks at %.3g in the note at %.2f s", name, level, onset))
  end

  local silentFrom = lastNoteEnd + releaseSeconds + 0.01
  local level = peak(wav, silentFrom, phrase.exportSeconds)
  check(level == 0, string.format("the %s export is not silent after %.2f s: peak %.3g", name, silentFrom, level))
end

local function firstDifference(a, b)
  for i = 1, math.min(#a.samples, #b.samples) do
    if a.samples[i] ~= b.samples[i] then
      return (i - 1) // a.channels, a.samples[i], b.samples[i]
    end
  end
end

local frame, was, is = firstDifference(first, second)
check(not frame, string.format("the reopened session's export differs from the first at frame %s: %s, not %s",
  frame, is, was))

check(rendered.frames == frames, string.format("the render has %d frames, not %d", rendered.frames, frames))
-- From the first sample: a fresh instance starts with its ramps settled, and
-- the synthesiser does not depend on the block size, so Ardour's blocks of
-- 1024 and the render's of 512 give the same samples.
frame, was, is = firstDifference(rendered, first)
check(not frame, string.format("Ardour's export differs from the render at frame %s: %s, not %s", frame, is, was))

if #failures > 0 then error(table.concat(failures, "\n"), 0) end
