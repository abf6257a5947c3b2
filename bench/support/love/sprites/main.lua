-- 10k sprites of one 16 x 16 texture, each moved every frame by a fixed
-- step and wrapped at the window's edges, drawn one by one (LÖVE batches
-- consecutive draws of one image itself). Quits after FRAMES frames; the
-- bench script runs it with two frame counts and takes the difference.
local COUNT = 10000
local FRAMES = tonumber(os.getenv("SPRITE_FRAMES") or "300")
local STEP = 1 / 60
local xs, ys, vxs, vys = {}, {}, {}, {}
local img
local frame = 0

function love.load()
  local data = love.image.newImageData(16, 16)
  data:mapPixel(function() return 1, 0.5, 0.2, 1 end)
  img = love.graphics.newImage(data)
  img:setFilter("nearest", "nearest")
  for i = 0, COUNT - 1 do
    xs[i + 1] = (i * 37) % 960
    ys[i + 1] = (i * 53) % 540
    vxs[i + 1] = ((i * 7) % 11 - 5) * 20
    vys[i + 1] = ((i * 13) % 11 - 5) * 20
  end
end

function love.update()
  for i = 1, COUNT do
    local x, y = xs[i] + vxs[i] * STEP, ys[i] + vys[i] * STEP
    if x < 0 then x = x + 960 elseif x >= 960 then x = x - 960 end
    if y < 0 then y = y + 540 elseif y >= 540 then y = y - 540 end
    xs[i], ys[i] = x, y
  end
  frame = frame + 1
  if frame >= FRAMES then love.event.quit() end
end

function love.draw()
  for i = 1, COUNT do
    love.graphics.draw(img, xs[i], ys[i], 0, 1, 1, 8, 8)
  end
end
