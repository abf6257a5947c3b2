-- A frame that draws nothing: clear and present, capped at 60 frames a
-- second by a sleep to a running target (as the engine paces its frames).
-- Quits after IDLE_FRAMES frames; the bench script runs it with two frame
-- counts and takes the difference. A scene.lua beside it (copied in by the
-- bench script) draws instead of the clear: scene.load() once, then
-- scene.draw() every frame.
local FRAMES = tonumber(os.getenv("IDLE_FRAMES") or "300")
local PERIOD = 1 / 60
local has_scene, scene = pcall(require, "scene")

function love.run()
  if has_scene then scene.load() end
  local frame = 0
  local target = love.timer.getTime()
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    frame = frame + 1
    if frame > FRAMES then return 0 end
    love.graphics.origin()
    if has_scene then
      scene.draw()
    else
      love.graphics.clear(0.3, 0.3, 0.3)
    end
    love.graphics.present()
    target = target + PERIOD
    local now = love.timer.getTime()
    if target > now then
      love.timer.sleep(target - now)
    else
      target = now
    end
  end
end
