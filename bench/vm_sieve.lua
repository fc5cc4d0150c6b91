-- Sieve of Eratosthenes over a byte array of n + 1 flags, run `passes` times. Prints seconds and the
-- number of primes up to n.
local n, passes = tonumber(arg[1]), tonumber(arg[2])
local t0 = os.clock()
local count
for _ = 1, passes do
  local flags = {}
  for i = 2, n do flags[i] = 1 end
  local i = 2
  while i * i <= n do
    if flags[i] == 1 then
      for j = i * i, n, i do flags[j] = 0 end
    end
    i = i + 1
  end
  count = 0
  for k = 2, n do count = count + flags[k] end
end
io.write(string.format("%.6f %d\n", os.clock() - t0, count))
