# The installed data folder (share/orb), found relative to the running program's bin/ folder.
file(RELATIVE_PATH orb_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/orb)
target_sources(orb_cp PRIVATE ${CMAKE_CURRENT_LIST_DIR}/installed_data.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/installed_data.cpp PROPERTIES
    COMPILE_DEFINITIONS ORB_DATA_FROM_BIN="${orb_data_from_bin}")
