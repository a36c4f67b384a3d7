# The demo world's design and the world compiler that turns designed worlds into world tables
# (library orb_demo_world).
file(GLOB orb_demo_world_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/demo/*.cpp)
add_library(orb_demo_world STATIC ${orb_demo_world_sources})
target_include_directories(orb_demo_world PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_demo_world PUBLIC orb_world orb_cluster_volume orb_bmp orb_dynvect orb_cp)
