orb_add_test(orb_display_tests
    ${CMAKE_CURRENT_LIST_DIR}/wdpmi_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_driver_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_channel_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/height_increment_check_test.cpp
    LIBS orb_display orb_camera)
