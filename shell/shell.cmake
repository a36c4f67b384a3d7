# The demo shell (lib orb_shell): text console and font now; the entry point, main loop and
# keyboard handler join it with the renderer.
add_library(orb_shell STATIC
    ${CMAKE_CURRENT_LIST_DIR}/font_8x8.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_console.cpp
)
target_include_directories(orb_shell PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_shell PUBLIC orb_display orb_platform orb_cp)
