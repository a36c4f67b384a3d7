# orb-bench: frame times of the column renderer along a fixed camera path, with the baselines of the
# same window, and the world's load, check, build and ray figures (Google Benchmark).
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(orb-bench ${CMAKE_CURRENT_LIST_DIR}/orb-bench.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_path.cpp)
    target_link_libraries(orb-bench PRIVATE orb_render orb_camera orb_demo_world orb_world benchmark::benchmark orb_command_line)
    target_compile_definitions(orb-bench PRIVATE ORB_TEXTURE_DIR="${CMAKE_SOURCE_DIR}/assets/textures")
    set_target_properties(orb-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    add_dependencies(orb-bench orb_demo_world_file)
endif()
