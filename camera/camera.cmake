# Camera and projection (module "3d_pos"): the renderer object's camera, the view set-up and the column rays.
add_library(orb_camera STATIC column_ray.cpp)
target_include_directories(orb_camera PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_camera PUBLIC orb_cp)
