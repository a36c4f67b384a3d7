# World making from outside content (library orb_authoring): scene files, height images, .vox models
# and slice stacks, painted into column profiles and compiled like the demo world.
find_package(PNG REQUIRED)
find_path(ORB_TOMLPP_INCLUDE toml++/toml.h REQUIRED)
file(GLOB orb_authoring_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/import/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scene/*.cpp)
add_library(orb_authoring STATIC ${orb_authoring_sources})
target_include_directories(orb_authoring PUBLIC ${CMAKE_SOURCE_DIR})
# toml++ is used header-only, inside scene_file.cpp alone.
target_include_directories(orb_authoring PRIVATE ${ORB_TOMLPP_INCLUDE})
target_link_libraries(orb_authoring PUBLIC orb_demo_world orb_cluster_volume orb_bmp orb_cp PRIVATE PNG::PNG)
