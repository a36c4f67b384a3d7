# orb_cluster_volume: voxel blocks made from stacks of 8-bit bitmap slices, for world building.
add_library(orb_cluster_volume STATIC ${CMAKE_CURRENT_LIST_DIR}/cluster_volume.cpp)
target_link_libraries(orb_cluster_volume PUBLIC orb_bmp orb_cp)
