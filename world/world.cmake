# The world model (library orb_world, source module "3d_coord"): the world object and its views,
# loading and writing, the table check, the builder, HRefs and the dumps.
add_library(orb_world STATIC
    ${CMAKE_CURRENT_LIST_DIR}/r3d.cpp
    ${CMAKE_CURRENT_LIST_DIR}/world_error.cpp
    ${CMAKE_CURRENT_LIST_DIR}/world_builder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/world_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/world_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/world_dump.cpp
)
target_include_directories(orb_world PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_world PUBLIC orb_dynvect orb_cp)
