-- The demo's title screen drawn by LOVE, for its CPU use at 60 frames a
-- second beside the engine's: the logo (a PNG copy of the demo's art), the
-- highlight of the first choice and the four lines of text in the demo's
-- own pixel font (its glyph sheet and table: art/font.png, art/font.cfg),
-- at the places menu.qv draws them; every frame drawn anew, then a sleep to
-- a running 60 fps target (as the engine paces its frames): the scene of
-- the idle bench's main.lua, which the bench script copies beside it.
local utf8 = require("utf8")
local ITEMS = { "Play", "Language: English", "Quit" }
local HINT = "Arrows choose, Enter picks"
local LEFT, FIRST_BASELINE, LINE = 330, 260, 54

local logo, sheet
local glyphs = {}
local cell_w, cell_h, ascent

local function read_table(path)
  local t = {}
  for line in love.filesystem.lines(path) do
    local key, value = line:match('^([%w_]+)=(.*)$')
    if key then t[key] = value:gsub('^"(.*)"$', '%1') end
  end
  return t
end

local function load_font()
  local t = read_table("art/font.cfg")
  cell_w, cell_h, ascent = tonumber(t.cell_width), tonumber(t.cell_height), tonumber(t.ascent)
  local columns = tonumber(t.columns)
  sheet = love.graphics.newImage("art/font.png")
  local i = 0
  for _, code in utf8.codes(t.chars) do
    glyphs[code] = love.graphics.newQuad((i % columns) * cell_w, math.floor(i / columns) * cell_h, cell_w, cell_h, sheet:getDimensions())
    i = i + 1
  end
end

local function text_width(text)
  return utf8.len(text) * cell_w
end

local function draw_text(text, x, baseline)
  for _, code in utf8.codes(text) do
    local quad = glyphs[code]
    if quad then love.graphics.draw(sheet, quad, x, baseline - ascent) end
    x = x + cell_w
  end
end

local scene = {}

function scene.load()
  logo = love.graphics.newImage("art/logo.png")
  load_font()
end

function scene.draw()
  love.graphics.clear(0.3, 0.3, 0.3)
  love.graphics.setColor(1, 1, 1)
  love.graphics.draw(logo, 480, 100, 0, 1, 1, logo:getWidth() / 2, logo:getHeight() / 2)
  for i, item in ipairs(ITEMS) do
    local baseline = FIRST_BASELINE + (i - 1) * LINE
    if i == 1 then
      love.graphics.setColor(0.502, 0.173, 0.125)
      love.graphics.rectangle("fill", LEFT - 20, baseline - 36, 340, 48)
    end
    love.graphics.setColor(0.98, 0.925, 0.784)
    draw_text(item, LEFT, baseline)
  end
  love.graphics.setColor(0.78, 0.75, 0.7)
  draw_text(HINT, 480 - text_width(HINT) / 2, 470)
end

return scene
