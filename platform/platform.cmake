# The emulated PC (lib orb_platform): DPMI host, video and keyboard BIOS, ports, and the two
# presenters. SDL2 and libpng are used by the presenters and the frame output only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORB_SDL2 REQUIRED IMPORTED_TARGET sdl2)

add_library(orb_platform STATIC
    ${CMAKE_CURRENT_LIST_DIR}/descriptor_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dos_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dpmi_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_rate_meter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/headless_presenter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interrupt_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_script.cpp
    ${CMAKE_CURRENT_LIST_DIR}/key_script_recorder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_bios.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/machine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sdl_presenter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/uart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vga_adapter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_bios.cpp
)
target_include_directories(orb_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_platform PUBLIC orb_cp orb_image PRIVATE PkgConfig::ORB_SDL2)
