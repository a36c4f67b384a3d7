# The column renderer: the frame driver, the 40 column routine entries (one template body), the wall
# drawers and the scale switch.
add_library(orb_render STATIC
    ${CMAKE_CURRENT_LIST_DIR}/render_frame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/walk/column_routines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/walk/scale_switch.cpp
)
target_include_directories(orb_render PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_render PUBLIC orb_render_list orb_camera orb_world orb_cp)
