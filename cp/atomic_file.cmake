# Files written whole or not at all (AtomicFile): world files, BMPs, PNGs and recorded frames.
target_sources(orb_cp PRIVATE ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cpp)
target_link_libraries(orb_image PUBLIC orb_cp)
