-- The demo's title screen drawn by LOVE, for its CPU use at 60 frames a
-- second beside the engine's: the game's name, tagline and hint in the
-- demo's own fonts (copies of its TrueType files: art/*.ttf), the plates
-- around the choices (PNG copies of the demo's art), the highlight of the
-- first choice and the four choices, at the places menu.tscn puts them;
-- every frame drawn anew, then a sleep to a running 60 fps target (as the
-- engine paces its frames): the scene of the idle bench's main.lua, which
-- the bench script copies beside it.
local ITEMS = { "Play", "Options", "Help and credits", "Quit" }
local TITLE = "Safe Plates"
local TAGLINE = "Serve every diner a dish they can eat."
local HINT = "Arrows choose, Enter picks"
local LEFT, TOP, WIDTH, ROW, STEP = 290, 170, 380, 48, 54
local PLATES = { { "dish_soup", 150, 300 }, { "dish_salad", 110, 400 }, { "dish_pasta", 810, 300 }, { "dish_fruit", 850, 400 } }

local title_font, ui_font, text_font
local plates = {}
local milk, no_sign

local scene = {}

function scene.load()
  title_font = love.graphics.newFont("art/FreeSerifBold.ttf", 54)
  ui_font = love.graphics.newFont("art/LiberationSans-Bold.ttf", 26)
  text_font = love.graphics.newFont("art/DejaVuSans.ttf", 18)
  for i, p in ipairs(PLATES) do
    plates[i] = { love.graphics.newImage("art/" .. p[1] .. ".png"), p[2], p[3] }
  end
  milk = love.graphics.newImage("art/allergen_milk.png")
  no_sign = love.graphics.newImage("art/no_sign.png")
end

local function centred(image, x, y)
  love.graphics.draw(image, x, y, 0, 1, 1, image:getWidth() / 2, image:getHeight() / 2)
end

function scene.draw()
  love.graphics.clear(0.118, 0.094, 0.086)
  love.graphics.setColor(0.96, 0.78, 0.38)
  love.graphics.setFont(title_font)
  love.graphics.printf(TITLE, 0, 28, 960, "center")
  love.graphics.setColor(0.78, 0.75, 0.7)
  love.graphics.setFont(text_font)
  love.graphics.printf(TAGLINE, 0, 104, 960, "center")
  love.graphics.printf(HINT, 0, 466, 960, "center")
  love.graphics.setColor(1, 1, 1)
  for _, p in ipairs(plates) do centred(p[1], p[2], p[3]) end
  centred(milk, 172, 278)
  centred(no_sign, 172, 278)
  love.graphics.setFont(ui_font)
  for i, item in ipairs(ITEMS) do
    local top = TOP + (i - 1) * STEP
    if i == 1 then
      love.graphics.setColor(0.502, 0.173, 0.125)
      love.graphics.rectangle("fill", LEFT, top, WIDTH, ROW, 6, 6)
    end
    love.graphics.setColor(0.98, 0.925, 0.784)
    love.graphics.printf(item, LEFT, top + 9, WIDTH, "center")
  end
end

return scene
