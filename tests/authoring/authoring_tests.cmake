# Tests of world making from outside content: the .vox reader, scene files, pictures, and scenes
# compiled into worlds (checked, and drawn against the per-pixel reference renderer).
find_package(PNG REQUIRED)
orb_add_test(orb_authoring_tests
    ${CMAKE_CURRENT_LIST_DIR}/vox_file_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scene_file_test.cpp
    LIBS orb_authoring PNG::PNG)
