# The window half of the platform layer: windows, messages, input, cursors,
# display modes and message boxes.
#
# Integration tests run headless on SDL's dummy video driver, which has
# windows, window surfaces and pushed events (input is fed as SDL events),
# but no cursors and one display mode. The end-to-end run opens a real
# window under Xvfb and drives it with xdotool.
quadrill_test(window_test LABEL integration
  SOURCES window_lifecycle_test.cpp window_queue_test.cpp window_paint_test.cpp
          window_input_test.cpp window_display_test.cpp
  DEPS quadrill_platform
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 60)

add_executable(e2e_window_app e2e_window_app.cpp)
target_link_libraries(e2e_window_app PRIVATE quadrill_platform)
add_test(NAME e2e_window
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e_window.sh $<TARGET_FILE:e2e_window_app>)
set_tests_properties(e2e_window PROPERTIES LABELS e2e TIMEOUT 120)

quadrill_test(view_geometry_test LABEL unit
  SOURCES view_geometry_test.cpp
  DEPS quadrill_platform)

# Presentation into a scaled view, read back from the window surface.
quadrill_test(window_present_test LABEL integration
  SOURCES window_present_test.cpp
  DEPS quadrill_platform
  ENV SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  TIMEOUT 60)

# The message boxes' answers to Escape, Return, the close request and
# clicks, and their keyboard focus on an X server with no window manager.
find_package(X11 REQUIRED)
add_executable(x11_close_window x11_close_window.cpp)
target_link_libraries(x11_close_window PRIVATE X11::X11)
add_test(NAME e2e_message_boxes
  COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/message_boxes_e2e.sh
          $<TARGET_FILE:e2e_window_app> $<TARGET_FILE:x11_close_window>)
set_tests_properties(e2e_message_boxes PROPERTIES LABELS e2e TIMEOUT 180)

# Pads: the stick's dead zone, a held direction's repeat, the button names.
quadrill_test(pad_test LABEL unit
  SOURCES pad_test.cpp
  DEPS quadrill_platform)

# The sharp scaler against a plain per-pixel reference at many factors.
quadrill_test(sharp_scale_test LABEL unit
  SOURCES sharp_scale_test.cpp
  DEPS quadrill_platform)
