# The multi-level vector store and its arena (library orb_dynvect).
file(GLOB orb_dynvect_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(orb_dynvect STATIC ${orb_dynvect_sources})
target_link_libraries(orb_dynvect PUBLIC orb_cp)
