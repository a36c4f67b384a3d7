find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORB_SHELL_TEST_SDL2 REQUIRED IMPORTED_TARGET sdl2)

orb_add_test(orb_text_console_tests
    ${CMAKE_CURRENT_LIST_DIR}/text_console_test.cpp
    LIBS orb_shell)

orb_add_test(orb_demo_tests
    ${CMAKE_CURRENT_LIST_DIR}/demo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_handler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_config_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/orb_main_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_folder_test.cpp
    LIBS orb_shell orb_world PNG::PNG PkgConfig::ORB_SHELL_TEST_SDL2)
target_compile_definitions(orb_demo_tests PRIVATE ORB_SHELL_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")

# The walk from the demo world's start to its edge, on the demo world file of the build.
orb_add_test(orb_first_minute_tests
    ${CMAKE_CURRENT_LIST_DIR}/first_minute_test.cpp
    LIBS orb_shell orb_world)
target_compile_definitions(orb_first_minute_tests PRIVATE ORB_DEMO_WORLD="${CMAKE_BINARY_DIR}/SWORLD1.DAT")
add_dependencies(orb_first_minute_tests orb_demo_world_file)
