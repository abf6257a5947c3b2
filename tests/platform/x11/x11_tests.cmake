# The X11 platform tests: one executable, its own entry (x11_test_main.cpp
# defines main, so the support library's is not linked in), run alone since
# they share the X server, its window manager and its pointer. The peers are
# found here and called by absolute path; PATH holds no dialog program.

find_program(QV_XDOTOOL xdotool REQUIRED)
find_program(QV_XCLIP xclip REQUIRED)
qv_add_test_area(platform_x11 platform/x11 qv_platform_x11 qv_platform_api qv_scene_register qv_scene_gui
  qv_scene_main qv_scene_resources qv_servers qv_servers_physics_2d qv_drivers_register)
target_compile_definitions(platform_x11_tests PRIVATE QV_XDOTOOL="${QV_XDOTOOL}" QV_XCLIP="${QV_XCLIP}"
  QV_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/platform/x11/fixtures")
# XFixes reads back the cursor the server shows.
find_package(X11 REQUIRED COMPONENTS Xfixes)
target_link_libraries(platform_x11_tests PRIVATE X11::Xfixes)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/x11-test-path)
qv_test_area_properties(platform_x11_tests RUN_SERIAL ENVIRONMENT "PATH=${CMAKE_BINARY_DIR}/x11-test-path")

# The start-up probe: opens the window, presents one frame, shuts down; exit
# 255 when start-up fails (the benchmarks time it against other engines).
add_executable(x11_first_frame ${CMAKE_SOURCE_DIR}/bench/x11_first_frame.cpp)
target_link_libraries(x11_first_frame PRIVATE qv_platform_x11)
target_compile_definitions(platform_x11_tests PRIVATE QV_X11_FIRST_FRAME="$<TARGET_FILE:x11_first_frame>")
# The scene tree tests run the shipped executable (embedded demo) as well.
target_compile_definitions(platform_x11_tests PRIVATE QV_X11_EXE="$<TARGET_FILE:quoven_x11>")
add_dependencies(platform_x11_tests quoven_x11)
