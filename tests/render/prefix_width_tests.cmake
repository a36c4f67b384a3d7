# Worlds written with length prefixes of every width on their deepest levels (elements at any byte
# offset) load and draw the pictures of the same world written without them.
orb_add_test(orb_render_prefix_width_tests ${CMAKE_CURRENT_LIST_DIR}/prefix_width_render_test.cpp
    LIBS orb_render_test_support)
