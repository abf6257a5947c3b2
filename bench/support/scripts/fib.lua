local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local function run() return fib(30) end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
