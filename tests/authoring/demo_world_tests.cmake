# Tests of the demo world library: column profiles and their reduction, the world compiler, the
# texture set, and the written demo and grid worlds checked against every invariant.
orb_add_test(orb_demo_world_tests
    ${CMAKE_CURRENT_LIST_DIR}/demo/column_profile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo/world_compiler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo/texture_set_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demo/written_worlds_test.cpp
    LIBS orb_demo_world)
target_compile_definitions(orb_demo_world_tests PRIVATE
    ORB_TEXTURE_DIR="${CMAKE_SOURCE_DIR}/assets/textures")
