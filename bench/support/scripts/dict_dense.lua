local function run()
	local d = {}
	for i = 0, 999999 do d[i] = i end
	local s = 0
	for i = 0, 999999 do s = s + d[i] end
	for k in pairs(d) do d[k] = nil end
	return s % 1000003
end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
