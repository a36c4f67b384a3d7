# The shared command-line style, checked on every program as the user runs it.
orb_add_test(orb_command_line_tests ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp LIBS orb_command_line)
add_dependencies(orb_command_line_tests orb-render orb-world orb-mkworld orb-bmp orb_demo_world_file)
target_compile_definitions(orb_command_line_tests PRIVATE
    ORB_RENDER="$<TARGET_FILE:orb-render>" ORB_WORLD="$<TARGET_FILE:orb-world>"
    ORB_MKWORLD="$<TARGET_FILE:orb-mkworld>" ORB_BMP="$<TARGET_FILE:orb-bmp>"
    ORB_DEMO_WORLD="${CMAKE_BINARY_DIR}/SWORLD1.DAT" ORB_TEXTURES="${CMAKE_SOURCE_DIR}/assets/textures")
if(TARGET orb-bench)
    add_dependencies(orb_command_line_tests orb-bench)
    target_compile_definitions(orb_command_line_tests PRIVATE ORB_BENCH="$<TARGET_FILE:orb-bench>")
endif()
