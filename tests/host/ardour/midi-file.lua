-- Writes the phrase as a standard MIDI file, the render command's input.
local ticksPerBeat = 960

local function variableLength(value)
  local bytes = { value & 0x7f }
  value = value >> 7
  while value > 0 do
    table.insert(bytes, 1, (value & 0x7f) | 0x80)
    value = value >> 7
  end
  return string.char(table.unpack(bytes))
end

return function(phrase, path)
  local events = {}
  for _, note in ipairs(phrase.notes) do
    local beat, beats, key, velocity = table.unpack(note)
    events[#events + 1] = { tick = math.floor(beat * ticksPerBeat + 0.5), data = string.char(0x90, key, velocity) }
    events[#events + 1] = { tick = math.floor((beat + beats) * ticksPerBeat + 0.5), data = string.char(0x80, key, 64) }
  end
  -- At one tick: note-offs first, as a player lifts a key before striking
  -- it again, then by key, the order Ardour plays simultaneous notes in.
  table.sort(events, function(a, b)
    if a.tick ~= b.tick then return a.tick < b.tick end
    return a.data < b.data
  end)

  local microsecondsPerBeat = 60000000 // phrase.tempo
  local track = { "\0\255\81\3" .. string.pack(">I3", microsecondsPerBeat) }
  local previous = 0
  for _, event in ipairs(events) do
    track[#track + 1] = variableLength(event.tick - previous) .. event.data
    previous = event.tick
  end
  track[#track + 1] = "\0\255\47\0"
  local body = table.concat(track)

  local file = assert(io.open(path, "wb"))
  file:write("MThd", string.pack(">I4I2I2I2", 6, 0, 1, ticksPerBeat), "MTrk", string.pack(">I4", #body), body)
  file:close()
end
