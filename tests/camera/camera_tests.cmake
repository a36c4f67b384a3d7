# Camera, view set-up and column rays.
orb_add_test(orb_column_ray_tests column_ray_test.cpp LIBS orb_camera)
orb_add_test(orb_camera_tests orb_camera_test.cpp view_setup_test.cpp LIBS orb_camera)
