-- Reads a 32-bit float WAV file: channels, rate and the interleaved samples.
return function(path)
  local file = assert(io.open(path, "rb"))
  local bytes = file:read("a")
  file:close()
  if bytes:sub(1, 4) ~= "RIFF" or bytes:sub(9, 12) ~= "WAVE" then error(path .. " is not a WAV file", 0) end

  local wav, position = {}, 13
  while position + 8 <= #bytes do
    local id, size = bytes:sub(position, position + 3), string.unpack("<I4", bytes, position + 4)
    local body = position + 8
    if id == "fmt " then
      local format, channels, rate, _, _, bits = string.unpack("<I2I2I4I4I2I2", bytes, body)
      if format ~= 3 or bits ~= 32 then error(path .. " is not 32-bit float", 0) end
      wav.channels, wav.rate = channels, rate
    elseif id == "data" then
      wav.samples = {}
      for offset = body, body + size - 4, 4 do
        wav.samples[#wav.samples + 1] = (string.unpack("<f", bytes, offset))
      end
    end
    position = body + size + size % 2
  end
  if not (wav.channels and wav.samples) then error(path .. " has no float audio", 0) end
  wav.frames = #wav.samples // wav.channels
  return wav
end
