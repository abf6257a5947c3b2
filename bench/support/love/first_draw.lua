-- A LÖVE game that quits once its first frame was drawn and presented:
-- love.draw has run and the frame was presented when the next update comes.
function love.draw()
  love.graphics.clear(0.3, 0.3, 0.3)
end
local frames = 0
function love.update()
  frames = frames + 1
  if frames == 2 then love.event.quit() end
end
