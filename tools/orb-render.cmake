# orb-render: one frame of a world, rendered headless into an 8-bit indexed PNG. The option parsing,
# the frame set-up and the PNG writer form a library (orb_render_tool) that the tests link.
add_library(orb_render_tool STATIC
    ${CMAKE_CURRENT_LIST_DIR}/orb-render-options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/orb-render-png.cpp
)
target_include_directories(orb_render_tool PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_render_tool PUBLIC orb_render orb_camera orb_world orb_image orb_command_line)

add_executable(orb-render ${CMAKE_CURRENT_LIST_DIR}/orb-render.cpp)
target_link_libraries(orb-render PRIVATE orb_render_tool)
set_target_properties(orb-render PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
