# Tests of the world model (library orb_world): views and slots, builder, loading, round trip, dumps,
# damaged world files refused with their place.
orb_add_test(orb_world_tests
    world_model_test.cpp
    world_builder_test.cpp
    world_load_test.cpp
    world_roundtrip_test.cpp
    world_dump_test.cpp
    world_damage_test.cpp
    LIBS orb_world)

# Load time of worlds whose lists every cluster shares, against the demo world's.
orb_add_test(orb_world_load_time_tests world_load_time_test.cpp LIBS orb_world)
target_compile_definitions(orb_world_load_time_tests PRIVATE ORB_DEMO_WORLD="${CMAKE_BINARY_DIR}/SWORLD1.DAT")
if(TARGET orb_demo_world_file)
    add_dependencies(orb_world_load_time_tests orb_demo_world_file)
endif()
