# orb-mkworld: builds world files (the demo world, the test grid); and the build step that makes
# the demo's SWORLD1.DAT in the build directory, where `make run` starts the demo.
add_executable(orb-mkworld ${CMAKE_CURRENT_LIST_DIR}/orb-mkworld.cpp)
target_link_libraries(orb-mkworld PRIVATE orb_authoring orb_demo_world orb_command_line)
target_compile_definitions(orb-mkworld PRIVATE ORB_TEXTURE_DIR="${CMAKE_SOURCE_DIR}/assets/textures")
set_target_properties(orb-mkworld PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

file(GLOB orb_demo_textures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/textures/*.bmp)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/SWORLD1.DAT
    COMMAND orb-mkworld -o ${CMAKE_BINARY_DIR}/SWORLD1.DAT --textures ${CMAKE_SOURCE_DIR}/assets/textures
    DEPENDS orb-mkworld ${orb_demo_textures}
    COMMENT "Building the demo world SWORLD1.DAT"
    VERBATIM)
add_custom_target(orb_demo_world_file ALL DEPENDS ${CMAKE_BINARY_DIR}/SWORLD1.DAT)
