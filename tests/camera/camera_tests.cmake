# Camera, view set-up and column rays.
orb_add_test(orb_column_ray_tests column_ray_test.cpp LIBS orb_camera)
