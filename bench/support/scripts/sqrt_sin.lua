local function run() local s = 0.0 local sqrt, sin = math.sqrt, math.sin for i = 0, 999999 do s = s + sqrt(i) * sin(i) end return s >= 0 and math.floor(s) or math.ceil(s) end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
