# Tests of the world check (library orb_world): long and shared lists judged entry by entry.
orb_add_test(orb_world_check_tests world_check_test.cpp LIBS orb_world)
