local function run()
	local d = {} for i = 0, 999999 do d[i] = i end
	local s = 0 for i = 0, 999999 do s = s + d[i] end
	local a = {} for i = 0, 999999 do a[#a + 1] = (i * 7919) % 1000003 end
	for i = 1, 1000000 do s = s + a[i] end
	table.sort(a)
	return (s + a[1] + a[1000000]) % 1000003
end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
