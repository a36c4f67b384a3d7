find_package(PNG REQUIRED)
orb_add_test(orb_platform_tests
    ${CMAKE_CURRENT_LIST_DIR}/dpmi_host_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_bios_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_output_test.cpp
    LIBS orb_platform PNG::PNG)
