function love.conf(t)
  t.window.title = "Safe Plates"
  t.window.width = 960
  t.window.height = 540
  t.window.vsync = 0
end
