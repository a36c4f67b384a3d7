# Tests of world making from outside content: the .vox reader, scene files, and scenes compiled into
# worlds (checked, read back cell by cell, and drawn against the per-pixel reference renderer).
find_package(PNG REQUIRED)
orb_add_test(orb_authoring_tests
    ${CMAKE_CURRENT_LIST_DIR}/vox_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scene_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scene_compiler_test.cpp
    LIBS orb_authoring orb_render_test_support PNG::PNG)
target_compile_definitions(orb_authoring_tests PRIVATE ORB_TEXTURE_DIR="${CMAKE_SOURCE_DIR}/assets/textures")
if(TARGET orb-mkworld)
    target_compile_definitions(orb_authoring_tests PRIVATE ORB_MKWORLD_PROGRAM="$<TARGET_FILE:orb-mkworld>")
    add_dependencies(orb_authoring_tests orb-mkworld)
endif()
