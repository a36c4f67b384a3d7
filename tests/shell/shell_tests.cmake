find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORB_SHELL_TEST_SDL2 REQUIRED IMPORTED_TARGET sdl2)

orb_add_test(orb_text_console_tests
    ${CMAKE_CURRENT_LIST_DIR}/text_console_test.cpp
    LIBS orb_shell)

orb_add_test(orb_demo_tests
    ${CMAKE_CURRENT_LIST_DIR}/demo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_handler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_options_test.cpp
    LIBS orb_shell orb_world PNG::PNG PkgConfig::ORB_SHELL_TEST_SDL2)
target_compile_definitions(orb_demo_tests PRIVATE ORB_SHELL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
