-- Recursive Fibonacci. Prints the seconds it took and fib(n).
local n = tonumber(arg[1])
local function fib(k)
  if k < 2 then return k end
  return fib(k - 1) + fib(k - 2)
end
local t0 = os.clock()
local r = fib(n)
io.write(string.format("%.6f %d\n", os.clock() - t0, r))
