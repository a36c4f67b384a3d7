# Worlds written with length prefixes of every width on their deepest levels (elements at any byte
# offset) load and draw the pictures of the same world written without them.
orb_add_test(orb_render_prefix_width_tests ${CMAKE_CURRENT_LIST_DIR}/prefix_width_render_test.cpp
    LIBS orb_render_test_support)

# The demo world written with 1-byte prefixes, beside the aligned SWORLD1.DAT: the test draws the
# benchmark path over both.
if(TARGET orb-mkworld AND TARGET orb_demo_world_file)
    set(orb_demo_world_prefix1 ${CMAKE_BINARY_DIR}/tests/render/SWORLD1-prefix1.DAT)
    file(GLOB orb_prefix_textures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/textures/*.bmp)
    add_custom_command(
        OUTPUT ${orb_demo_world_prefix1}
        COMMAND orb-mkworld --prefix 1 -o ${orb_demo_world_prefix1} --textures ${CMAKE_SOURCE_DIR}/assets/textures
        DEPENDS orb-mkworld ${orb_prefix_textures}
        COMMENT "Building the demo world with 1-byte prefixes"
        VERBATIM)
    add_custom_target(orb_demo_world_prefix1_file DEPENDS ${orb_demo_world_prefix1})
    add_dependencies(orb_render_prefix_width_tests orb_demo_world_prefix1_file orb_demo_world_file)
    target_sources(orb_render_prefix_width_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/bench_path.cpp)
    target_compile_definitions(orb_render_prefix_width_tests PRIVATE
        ORB_DEMO_WORLD_PREFIX1="${orb_demo_world_prefix1}")
endif()
