local Acc = {} Acc.__index = Acc
function Acc.new() return setmetatable({total = 0}, Acc) end
function Acc:add(x) self.total = self.total + x end
local function run() local obj = Acc.new() for i = 0, 4999999 do obj:add(i & 7) end return obj.total end
local t0 = os.clock()
local r = run()
print(string.format("checksum %d kernel_ms %.3f", r, (os.clock() - t0) * 1000))
