# The Render List and the renderer's shared statics: the seam the view set-up links against.
add_library(orb_render_list STATIC ${CMAKE_CURRENT_LIST_DIR}/render_list.cpp)
target_include_directories(orb_render_list PUBLIC ${CMAKE_SOURCE_DIR})
