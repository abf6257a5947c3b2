local function run() local t = {} for i = 0, 999999 do t[i + 1] = tostring(i % 10) end return #table.concat(t) end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
