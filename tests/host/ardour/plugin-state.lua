-- The plug-in's own saved state in a saved session, decoded: its parameter
-- values by ID in their own units, as the plug-in will restore them. Ardour
-- keeps a VST3's chunk in the session file, in base64, and an LV2's state in
-- a state.ttl of its own, in the text form JUCE's LV2 wrapper writes.
-- Usage: dofile("plugin-state.lua")(sessionFolder, sessionName, format, uniqueId) -> values
local function fail(message) error(message, 0) end

local function fileText(path)
  local file = io.open(path, "rb")
  if not file then fail("cannot read " .. path) end
  local text = file:read("a")
  file:close()
  return text
end

-- Turns digits of `bits` bits each, lowest bits first, into bytes.
local function unpackDigits(digits, alphabet, bits, lowestFirst)
  local values = {}
  for i = 1, #alphabet do values[alphabet:byte(i)] = i - 1 end
  local bytes, acc, held = {}, 0, 0
  for i = 1, #digits do
    local value = values[digits:byte(i)]
    if value then
      if lowestFirst then acc = acc | (value << held) else acc = (acc << bits) | value end
      held = held + bits
      while held >= 8 do
        held = held - 8
        if lowestFirst then
          bytes[#bytes + 1] = string.char(acc & 0xff)
          acc = acc >> 8
        else
          bytes[#bytes + 1] = string.char((acc >> held) & 0xff)
          acc = acc & ((1 << held) - 1)
        end
      end
    end
  end
  return table.concat(bytes)
end

local function base64(text)
  return unpackDigits(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 6, false)
end

-- JUCE's MemoryBlock text: the byte count, a dot, six bits a digit, lowest first.
local function juceBase64(text)
  local size, digits = text:match("^(%d+)%.(.*)$")
  if not size then fail("not JUCE's text form of a memory block: " .. text:sub(1, 40)) end
  return unpackDigits(digits, ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+", 6, true):sub(1, tonumber(size))
end

-- JUCE's binary value tree: a type name, properties (name, value), children.
local function treeReader(bytes, position)
  local reader = {}
  local function take(count)
    if position + count - 1 > #bytes then fail("the saved state ends inside its parameter tree") end
    local chunk = bytes:sub(position, position + count - 1)
    position = position + count
    return chunk
  end
  function reader.name()
    local ending = bytes:find("\0", position, true) or fail("the saved state ends inside a name")
    return take(ending - position + 1):sub(1, -2)
  end
  function reader.count()
    local head = take(1):byte()
    local value = 0
    for i = 0, (head & 0x7f) - 1 do value = value | (take(1):byte() << (8 * i)) end
    return (head & 0x80) ~= 0 and -value or value
  end
  function reader.value()
    local size = reader.count()
    if size == 0 then return nil end
    local marker, payload = take(1):byte(), take(size - 1)
    if marker == 4 then return (string.unpack("<d", payload)) end
    if marker == 3 then return (string.unpack("<i4", payload)) end
    if marker == 5 then return payload:sub(1, -2) end
    return payload
  end
  function reader.tree()
    local tree = { type = reader.name(), properties = {}, children = {} }
    for _ = 1, reader.count() do
      local name = reader.name()
      tree.properties[name] = reader.value()
    end
    for _ = 1, reader.count() do tree.children[#tree.children + 1] = reader.tree() end
    return tree
  end
  return reader
end

local function parameterValues(bytes)
  local start = bytes:find("PARAMETERS\0", 1, true) or fail("the saved state holds no parameter tree")
  local values = {}
  for _, child in ipairs(treeReader(bytes, start).tree().children) do
    if child.type == "PARAM" then values[child.properties.id] = child.properties.value end
  end
  return values
end

return function(sessionFolder, sessionName, format, uniqueId)
  local session = fileText(sessionFolder .. "/" .. sessionName .. ".ardour")
  local id, body = session:match('<Processor id="(%d+)"[^>]*unique%-id="' .. uniqueId:gsub("%p", "%%%0") ..
    '"[^>]*>(.-)</Processor>')
  if not id then fail("the saved session holds no " .. format .. " plug-in " .. uniqueId) end

  if format == "VST3" then
    local chunk = body:match("<chunk>([^<]*)</chunk>") or fail("the saved session holds no VST3 chunk")
    return parameterValues(base64(chunk))
  end

  local folder = body:match('state%-dir="([^"]+)"') or fail("the saved session names no LV2 state folder")
  local stateTtl = fileText(string.format("%s/plugins/%s/%s/state.ttl", sessionFolder, id, folder))
  local text = stateTtl:match('"(%d+%.[^"]*)"') or fail("the LV2 state holds no JUCE state string")
  return parameterValues(juceBase64(text))
end
