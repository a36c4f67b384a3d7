# orb-bmp: inspects and prepares BMP textures (info, pixels, convert, half, colors).
add_executable(orb-bmp ${CMAKE_CURRENT_LIST_DIR}/orb-bmp.cpp)
target_link_libraries(orb-bmp PRIVATE orb_bmp orb_command_line)
set_target_properties(orb-bmp PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
