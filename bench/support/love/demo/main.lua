-- The demo's first screen drawn by LOVE, for timing start-up beside the
-- engine: the same sprites (PNG copies of the demo's art) at the same
-- places, the belt's slats from the same kind of shader, quitting once the
-- first frame was drawn and presented (as first_draw.lua).
local images = {}
local slats
local names = { "logo", "dish_soup", "dish_salad", "dish_bread", "dish_fish", "allergen_gluten",
  "allergen_milk", "allergen_peanut", "allergen_fish", "allergen_egg", "tray", "heart" }

function love.load()
  for _, name in ipairs(names) do
    images[name] = love.graphics.newImage("art/" .. name .. ".png")
  end
  slats = love.graphics.newShader([[
    uniform float time;
    vec4 effect(vec4 colour, Image tex, vec2 uv, vec2 screen) {
      float band = step(0.5, fract((screen.x - time * 90.0) / 40.0));
      return mix(vec4(0.25, 0.22, 0.2, 1.0), vec4(0.4, 0.35, 0.3, 1.0), band);
    }
  ]])
end

local function centred(name, x, y)
  local image = images[name]
  love.graphics.draw(image, x, y, 0, 1, 1, image:getWidth() / 2, image:getHeight() / 2)
end

function love.draw()
  love.graphics.clear(0.3, 0.3, 0.3)
  centred("logo", 480, 72)
  local row = { "allergen_gluten", "allergen_milk", "allergen_peanut", "allergen_fish", "allergen_egg" }
  for i, name in ipairs(row) do centred(name, 40 + 36 * (i - 1), 160) end
  centred("heart", 744, 160)
  love.graphics.setColor(0.25, 0.1, 0.1)
  love.graphics.rectangle("fill", 764, 150, 156, 20)
  love.graphics.setColor(0.3, 0.8, 0.35)
  love.graphics.rectangle("fill", 766, 152, 114, 16)
  love.graphics.setColor(1, 1, 1)
  slats:send("time", love.timer.getTime())
  love.graphics.setShader(slats)
  love.graphics.rectangle("fill", 0, 260, 960, 120)
  love.graphics.setShader()
  love.graphics.setColor(0.9, 0.8, 0.2)
  love.graphics.setLineWidth(6)
  love.graphics.line(0, 260, 960, 260)
  love.graphics.line(0, 380, 960, 380)
  love.graphics.setColor(1, 1, 1)
  local dishes = { { "dish_soup", 100, "allergen_milk" }, { "dish_salad", 370, "allergen_peanut" },
    { "dish_bread", 640, "allergen_gluten" }, { "dish_fish", 910, "allergen_fish" } }
  for _, d in ipairs(dishes) do
    centred(d[1], d[2], 320)
    centred(d[3], d[2] + 22, 298)
  end
  centred("tray", 480, 470)
end

local frames = 0
function love.update()
  frames = frames + 1
  if frames == 2 then love.event.quit() end
end
