local function run() local t = {} for i = 1, 1000000 do t[i] = "ab" end return #table.concat(t) end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
