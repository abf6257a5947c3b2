local function run() local s = "" for i = 1, 100000 do s = s .. "ab" end return #s end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
