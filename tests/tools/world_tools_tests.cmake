# Tests of the world programs orb-mkworld and orb-world, run as the user runs them.
orb_add_test(orb_world_tools_tests ${CMAKE_CURRENT_LIST_DIR}/world_tools_test.cpp LIBS orb_cp)
add_dependencies(orb_world_tools_tests orb-mkworld orb-world)
target_compile_definitions(orb_world_tools_tests PRIVATE
    ORB_MKWORLD="$<TARGET_FILE:orb-mkworld>" ORB_WORLD="$<TARGET_FILE:orb-world>")
