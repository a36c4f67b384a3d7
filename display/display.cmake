# Display and DOS services (lib orb_display): WDPMI, DosBlock, InterruptHook, VideoDriver, the serial
# diagnostic channel and D0.TXT, all on the emulated PC.
add_library(orb_display STATIC
    ${CMAKE_CURRENT_LIST_DIR}/dos_block.cpp
    ${CMAKE_CURRENT_LIST_DIR}/height_increment_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interrupt_hook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_channel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wdpmi.cpp
)
target_include_directories(orb_display PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_display PUBLIC orb_platform orb_cp)
