# Tests of reading large vector-store records (library orb_dynvect).
orb_add_test(orb_dvect_read_tests dvect_read_pieces_test.cpp LIBS orb_dynvect)
