local function matgen(n, salt)
	local m = {}
	for i = 0, n - 1 do
		local row = {}
		for j = 0, n - 1 do row[j + 1] = ((i * 31 + j * 17 + salt) % 100) / 100.0 end
		m[i + 1] = row
	end
	return m
end
local function matmul(a, b, n)
	local c = {}
	for i = 1, n do
		local ai = a[i]
		local row = {}
		for j = 1, n do
			local s = 0.0
			for k = 1, n do s = s + ai[k] * b[k][j] end
			row[j] = s
		end
		c[i] = row
	end
	return c
end
local function run()
	local n = 120
	local c = matmul(matgen(n, 1), matgen(n, 2), n)
	local t = 0.0
	for i = 1, n do for j = 1, n do t = t + c[i][j] end end
	return math.floor(t * 1000.0)
end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
