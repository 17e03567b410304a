-- Stage 1, in a fresh process: what Ardour's scan recorded, then a 48 kHz
-- session with QEL TILVAR on a MIDI track, the cutoff set in hertz and the
-- phrase in a MIDI region; exports it, saves, checks the plug-in's own saved
-- values, and leaves Ardour's view of the values and the phrase as a MIDI file.
-- Usage: ardour7-lua build-session.lua WORK_DIR
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local host = dofile(here .. "host.lua")
local phrase = dofile(here .. "phrase.lua")
local writeMidiFile = dofile(here .. "midi-file.lua")
local work = arg[1]

host.check(create_session(work .. "/session", host.sessionName, phrase.sampleRate), "cannot create the session")
host.check(Session:nominal_sample_rate() == phrase.sampleRate, "the session does not run at " .. phrase.sampleRate .. " Hz")

local info = host.pluginInfo()
local function expect(what, value, wanted)
  host.check(value == wanted, string.format("the scan recorded %s %s, not %s", what, tostring(value), tostring(wanted)))
end
expect("name", info.name, host.pluginName)
expect("vendor", info.creator, "QEL Audio")
expect("category", info.category, host.isLv2 and "Instrument Plugin" or "Instrument|Synth")
expect("instrument", info:is_instrument(), true)
expect("audio inputs", info.n_inputs:n_audio(), 0)
expect("audio outputs", info.n_outputs:n_audio(), 2)
expect("MIDI inputs", info.n_inputs:n_midi(), 1)
expect("MIDI outputs", info.n_outputs:n_midi(), 0)
host.checkScanLog()

local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, host.trackName,
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
host.check(tracks:size() == 1, "cannot add a MIDI track")
local track = tracks:front()

-- Ardour's Lua has no MIDI import; bouncing the still empty track gives a
-- MIDI region to write the notes into. The bounce reconfigures the track's
-- processors while the engine runs them, so the instrument comes after it.
local length = phrase.exportSeconds * phrase.sampleRate
local region = track:bounce_range(0, length, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "phrase")
host.check(not region:isnil(), "cannot make a MIDI region")
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)

local instrument = ARDOUR.LuaAPI.new_plugin(Session, info.unique_id, host.pluginType, "")
host.check(not instrument:isnil(), "cannot load " .. host.pluginName)
host.check(track:add_processor_by_index(instrument, 0, nil, true) == 0, "cannot put " .. host.pluginName .. " on the track")
local insert = host.instrument()
host.setParameter(insert, host.parameter("cutoff"), phrase.cutoffHz)

local ticksPerBeat = 1920 -- Temporal.Beats' resolution
local function beats(value)
  local whole = math.floor(value)
  return Temporal.Beats(whole, math.floor((value - whole) * ticksPerBeat + 0.5))
end

local model = region:to_midiregion():model()
local notes = model:new_note_diff_command("phrase")
for _, note in ipairs(phrase.notes) do
  local beat, length, key, velocity = table.unpack(note)
  notes:add(ARDOUR.LuaAPI.new_noteptr(0, beats(beat), beats(length), key, velocity))
end
model:apply_command(Session, notes)

host.writeValues(work .. "/values.lua", host.parameterValues(insert))
writeMidiFile(phrase, work .. "/phrase.mid")
-- The new instrument and the region's notes reach the engine over its next
-- cycles; an export started at once now and then hears the notes a fraction
-- of a cycle late (seen: 272 samples, one run in six).
sleep(1)
host.export(work .. "/exports", "first", phrase.exportSeconds)
host.checkSavedValues(work, host.valuesWith({ cutoff = phrase.cutoffHz }), "after building the session")
