# The column renderer: the frame driver, the 40 column routine entries (one template body), the wall
# drawers and the scale switch; and the frame on several threads (OpenMP's team, when found).
add_library(orb_render STATIC
    ${CMAKE_CURRENT_LIST_DIR}/render_frame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/walk/column_routines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/walk/scale_switch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/walk/skip_bounds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/threaded_renderer.cpp
)
target_include_directories(orb_render PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orb_render PUBLIC orb_render_list orb_camera orb_world orb_cp)

# Off in the ThreadSanitizer build: libgomp is not instrumented, so its barriers would be reported as
# races; that build draws threaded frames with std::thread in the tests instead.
option(ORB_OPENMP "Draw threaded frames with OpenMP (libgomp)" ON)
if(ORB_OPENMP)
    find_package(OpenMP REQUIRED COMPONENTS CXX)
    target_link_libraries(orb_render PRIVATE OpenMP::OpenMP_CXX)
    target_compile_definitions(orb_render PRIVATE ORB_OPENMP=1)
endif()
