orb_add_test(orb_text_console_tests
    ${CMAKE_CURRENT_LIST_DIR}/text_console_test.cpp
    LIBS orb_shell)
