# Tests of the vector store (library orb_dynvect).
orb_add_test(orb_dynvect_tests
    arena_test.cpp
    dbtable_test.cpp
    dvect_model_test.cpp
    dvect_edit_test.cpp
    dvect_stream_test.cpp
    dvect_damaged_test.cpp
    dvect_optimize_test.cpp
    dvect_dump_test.cpp
    dvect_timing_test.cpp
    LIBS orb_dynvect)
