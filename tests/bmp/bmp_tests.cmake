# Tests of the BMP class, its codecs, the interoperation fixtures, damaged files and orb-bmp.
orb_add_test(orb_bmp_tests
    ${CMAKE_CURRENT_LIST_DIR}/access_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bmp_test_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/damaged_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dump_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interop_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/read_write_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reduce_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rle_test.cpp
    LIBS orb_bmp)
target_compile_definitions(orb_bmp_tests PRIVATE ORB_BMP_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")

# orb-bmp on the fixtures, through a script that checks exit codes, outputs and written files.
if(TARGET orb-bmp)
    add_test(NAME orb_bmp_tool COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/orb_bmp_tool_test.sh $<TARGET_FILE:orb-bmp>
                                       ${CMAKE_CURRENT_LIST_DIR}/fixtures)
endif()
