-- The demo's first screen drawn by LOVE, for timing start-up beside the
-- engine: the splash screen (the logo, a PNG copy of the demo's art, under
-- the same kind of sweep shader, and its line of text in the demo's text
-- font, a copy of its TrueType file), quitting once the first frame was
-- drawn and presented (as first_draw.lua).
local logo, sweep, font

function love.load()
  logo = love.graphics.newImage("art/logo.png")
  font = love.graphics.newFont("art/DejaVuSans.ttf", 18)
  sweep = love.graphics.newShader([[
    uniform float progress;
    float grain(vec2 cell) { return fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453); }
    vec4 effect(vec4 colour, Image tex, vec2 uv, vec2 screen) {
      vec4 texel = Texel(tex, uv);
      float front = progress * 1.24 - 0.12;
      float threshold = uv.x + (grain(floor(uv * vec2(48.0, 16.0))) - 0.5) * 0.12;
      float passed = step(threshold, front);
      float near = (1.0 - smoothstep(0.0, 0.12, front - threshold)) * (1.0 - step(1.0, progress));
      return vec4(mix(texel.rgb, vec3(1.0, 0.85, 0.45), near * passed), texel.a);
    }
  ]])
end

function love.draw()
  love.graphics.clear(0.118, 0.094, 0.086)
  sweep:send("progress", 0.0)
  love.graphics.setShader(sweep)
  love.graphics.draw(logo, 336, 200)
  love.graphics.setShader()
  love.graphics.setColor(0.78, 0.75, 0.7)
  love.graphics.setFont(font)
  love.graphics.printf("Made with the Quoven runtime", 0, 318, 960, "center")
  love.graphics.setColor(1, 1, 1)
end

local frames = 0
function love.update()
  frames = frames + 1
  if frames == 2 then love.event.quit() end
end
