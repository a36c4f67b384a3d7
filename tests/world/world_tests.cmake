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
