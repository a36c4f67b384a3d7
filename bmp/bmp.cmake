# orb_bmp: the BMP class (reading, writing, colour mapping, pixel access, reductions, printouts).
add_library(orb_bmp STATIC
    ${CMAKE_CURRENT_LIST_DIR}/bmp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bmp_access.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bmp_dump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bmp_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bmp_reduce.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rle.cpp
)
target_link_libraries(orb_bmp PUBLIC orb_cp)
