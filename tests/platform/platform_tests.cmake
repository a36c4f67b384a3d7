find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORB_TEST_SDL2 REQUIRED IMPORTED_TARGET sdl2)

orb_add_test(orb_platform_tests
    ${CMAKE_CURRENT_LIST_DIR}/dpmi_host_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_bios_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_output_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_rate_meter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_recording_test.cpp
    LIBS orb_platform PNG::PNG)

# The SDL presenter on SDL's dummy video driver (no display needed); the one test that sees SDL.
orb_add_test(orb_sdl_presenter_tests
    ${CMAKE_CURRENT_LIST_DIR}/sdl_presenter_test.cpp
    LIBS orb_platform PkgConfig::ORB_TEST_SDL2)
