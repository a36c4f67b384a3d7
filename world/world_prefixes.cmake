# Prefix widths of the deepest levels of a world file: their flags, text form, and reading them back.
target_sources(orb_world PRIVATE ${CMAKE_CURRENT_LIST_DIR}/world_prefixes.cpp)
