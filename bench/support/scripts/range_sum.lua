local function run()
	local s = 0
	for i = 1, 10000000 do s = s + i end
	return s
end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
