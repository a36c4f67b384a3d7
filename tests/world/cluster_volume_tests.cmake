# Tests of the cluster volume (slice lookup, wrap-around, shear, orientations, planes).
orb_add_test(orb_cluster_volume_tests ${CMAKE_CURRENT_LIST_DIR}/cluster_volume_test.cpp LIBS orb_cluster_volume)
