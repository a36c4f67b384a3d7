# Camera and projection (module "3d_pos"): the renderer object's camera, the view set-up and the column rays.
add_library(orb_camera STATIC
    ${CMAKE_CURRENT_LIST_DIR}/column_ray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/orb_camera.cpp
    ${CMAKE_CURRENT_LIST_DIR}/view_setup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/status_dump.cpp
)
target_include_directories(orb_camera PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_camera PUBLIC orb_world orb_render_list orb_cp)
