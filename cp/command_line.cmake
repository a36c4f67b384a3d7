# The shared command-line style of the programs (lib orb_command_line, on CLI11) and the version.
find_package(CLI11 REQUIRED)
add_library(orb_command_line STATIC ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp)
target_include_directories(orb_command_line PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(orb_command_line PUBLIC CLI11::CLI11)
