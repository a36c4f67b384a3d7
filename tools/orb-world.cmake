# orb-world: inspects world files (info, cluster and position dumps, invariant check).
add_executable(orb-world ${CMAKE_CURRENT_LIST_DIR}/orb-world.cpp)
target_link_libraries(orb-world PRIVATE orb_demo_world orb_world orb_command_line)
set_target_properties(orb-world PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
