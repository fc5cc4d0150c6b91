-- Linear-congruential loop: x = x * 1103515245 + 12345 (32 bits), acc += x >> 16 (arithmetic shift).
-- Prints the seconds it took and the result (acc as an unsigned 32-bit number).
local n = tonumber(arg[1])
local t0 = os.clock()
local acc
if jit then
  local bit = require("bit")
  local tobit, arshift = bit.tobit, bit.arshift
  local x, a = 1, 1103515245
  acc = 0
  for _ = 1, n do
    -- The 32-bit product without losing bits in doubles: x split into 16-bit halves.
    local lo = x % 65536
    local hi = (x - lo) / 65536
    x = (lo * a + ((hi * a) % 65536) * 65536 + 12345) % 4294967296
    acc = tobit(acc + arshift(tobit(x), 16))
  end
  acc = acc % 4294967296
else
  acc = load([[
    local n = ...
    local x, acc = 1, 0
    for _ = 1, n do
      x = (x * 1103515245 + 12345) & 0xFFFFFFFF
      local s = x >= 0x80000000 and x - 0x100000000 or x
      acc = (acc + s // 65536) & 0xFFFFFFFF
    end
    return acc
  ]])(n)
end
io.write(string.format("%.6f %d\n", os.clock() - t0, acc))
