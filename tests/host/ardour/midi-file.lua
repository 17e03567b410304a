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
  for order, note in ipairs(phrase.notes) do
    local beat, beats, key, velocity = table.unpack(note)
    local function at(value) return math.floor(value * ticksPerBeat + 0.5) end
    events[#events + 1] = { tick = at(beat), on = true, order = order, data = string.char(0x90, key, velocity) }
    events[#events + 1] = { tick = at(beat + beats), on = false, order = order, data = string.char(0x80, key, 64) }
  end
  -- At one tick: note-offs first, as a player lifts a key before striking
  -- it again, then in the phrase's order, which is the order the notes go
  -- into Ardour's region and the order it plays simultaneous notes in.
  table.sort(events, function(a, b)
    if a.tick ~= b.tick then return a.tick < b.tick end
    if a.on ~= b.on then return not a.on end
    return a.order < b.order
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
