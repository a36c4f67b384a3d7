# Tests of the column renderer and orb-render. The support library holds the synthetic test worlds,
# the slow reference renderer and frame helpers.
add_library(orb_render_test_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/test_world.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reference_renderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/render_test_support.cpp
)
target_include_directories(orb_render_test_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_render_test_support PUBLIC orb_render orb_render_tool orb_camera orb_world)
target_compile_definitions(orb_render_test_support PRIVATE ORB_DEMO_WORLD="${CMAKE_BINARY_DIR}/SWORLD1.DAT")

orb_add_test(orb_render_tests
    ${CMAKE_CURRENT_LIST_DIR}/render_list_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/column_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scale_switch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reference_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sweep_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/span_pool_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/orb_render_tool_test.cpp
    LIBS orb_render_test_support)

# Counts heap allocations around RenderFrame: a program of its own, since it replaces operator new.
orb_add_test(orb_render_alloc_tests ${CMAKE_CURRENT_LIST_DIR}/alloc_test.cpp LIBS orb_render_test_support)

if(TARGET orb_demo_world_file)
    add_dependencies(orb_render_tests orb_demo_world_file)
    add_dependencies(orb_render_alloc_tests orb_demo_world_file)
endif()

if(TARGET orb-render)
    target_compile_definitions(orb_render_tests PRIVATE ORB_RENDER_PROGRAM="$<TARGET_FILE:orb-render>")
    add_dependencies(orb_render_tests orb-render)
endif()

# The frame hashes of the benchmark path (demo and grid worlds, all four views): pictures pinned while
# the renderer is made faster.
orb_add_test(orb_render_frame_hash_tests ${CMAKE_CURRENT_LIST_DIR}/frame_hash_test.cpp
    ${CMAKE_SOURCE_DIR}/tools/bench_path.cpp LIBS orb_render_test_support)
if(TARGET orb_demo_world_file)
    add_dependencies(orb_render_frame_hash_tests orb_demo_world_file)
endif()
