-- Sum of the bytes of a 64 KB block (byte i = i * 7 mod 256), repeated. Prints seconds and the sum
-- modulo 2^32.
local reps = tonumber(arg[1])
local size = 65536
local block = {}
for i = 0, size - 1 do block[i] = (i * 7) % 256 end
local t0 = os.clock()
local sum = 0
for _ = 1, reps do
  for i = 0, size - 1 do sum = sum + block[i] end
end
io.write(string.format("%.6f %d\n", os.clock() - t0, sum % 4294967296))
