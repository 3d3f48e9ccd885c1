# A logged run of the render thread's pacing (not a test: it prints what it saw).
add_executable(render_pacing ${CMAKE_CURRENT_LIST_DIR}/render_pacing.cpp)
target_link_libraries(render_pacing PRIVATE quadrill_app)
