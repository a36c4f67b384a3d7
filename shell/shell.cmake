# The demo shell (lib orb_shell): the text console and its font, the keyboard handler, the entry
# point and main loop (DemoProgram) and the host options; and the program orb, built into build/.
add_library(orb_shell STATIC
    ${CMAKE_CURRENT_LIST_DIR}/demo_program.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font_8x8.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/host_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_handler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/orb_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_folder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_console.cpp
)
target_include_directories(orb_shell PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_shell PUBLIC orb_render orb_camera orb_display orb_platform orb_command_line orb_cp)

add_executable(orb ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(orb PRIVATE orb_shell)
set_target_properties(orb PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Where an installed orb finds the installed world: the data folder as seen from the program's own
# folder (bin/ -> ../share/orb with the usual layout).
include(GNUInstallDirs)
file(RELATIVE_PATH orb_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/orb)
target_compile_definitions(orb_shell PRIVATE ORB_DATA_FROM_BIN="${orb_data_from_bin}")
