-- LÖVE 11.4 drawing the sprite benchmark's frames: N moving sprites of one
-- size into a 1280x720 canvas, one texture or four interleaved, either one
-- love.graphics.draw per sprite (LÖVE batches those itself) or one
-- SpriteBatch per texture. Each frame ends by reading one pixel back, which
-- waits for the GPU as the other rows' glFinish does.
-- Arguments: count size textures mode(draw|batch) frames
local W, H = 1280, 720
local count, size, ntex, mode, frames
local canvas, textures, batches = nil, {}, {}

local function pos(i, frame)
  return (i * 37 + frame * 3) % (W - size), (i * 91 + frame * 5) % (H - size)
end

local function frame(f)
  love.graphics.setCanvas(canvas)
  love.graphics.clear(0, 0, 0, 1)
  if mode == "draw" then
    for i = 0, count - 1 do
      local x, y = pos(i, f)
      love.graphics.draw(textures[i % ntex + 1], x, y)
    end
  else
    for t = 1, ntex do batches[t]:clear() end
    for i = 0, count - 1 do
      local x, y = pos(i, f)
      batches[i % ntex + 1]:add(x, y)
    end
    for t = 1, ntex do love.graphics.draw(batches[t]) end
  end
  love.graphics.setCanvas()
  canvas:newImageData(1, 1, 0, 0, 1, 1)
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  count, size, ntex = tonumber(args[1]), tonumber(args[2]), tonumber(args[3])
  mode, frames = args[4], tonumber(args[5])
  canvas = love.graphics.newCanvas(W, H)
  local data = love.image.newImageData(size, size)
  data:mapPixel(function() return 0.8, 0.8, 0.8, 0.8 end)
  for t = 1, ntex do
    textures[t] = love.graphics.newImage(data)
    textures[t]:setFilter("nearest", "nearest")
    batches[t] = love.graphics.newSpriteBatch(textures[t], count, "stream")
  end
  for f = 1, 5 do frame(f) end
  local t0 = love.timer.getTime()
  for f = 1, frames do frame(f + 5) end
  local ms = (love.timer.getTime() - t0) * 1000 / frames
  print(string.format("love_%s/%d/%d/%d %.3f ms", mode, count, size, ntex, ms))
  return function() return 0 end
end
