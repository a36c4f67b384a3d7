# Fuzzing of the outside inputs: world files (loaded, checked and drawn) and BMP files.
#
# Always built: orb_fuzz_regression_tests, which replays the seed corpora (tests/fuzz/corpus) and every
# input the fuzzers ever crashed on (tests/fuzz/regressions) through the fuzz targets' code, and
# orb_fuzz_seeds (on demand), which writes the world and BMP seeds.
# With -DORB_FUZZ=ON (clang only; scripts/fuzz.sh configures build-fuzz so, together with the
# sanitizers): the libFuzzer programs orb_fuzz_world and orb_fuzz_bmp.
option(ORB_FUZZ "Build the libFuzzer targets (clang, with -fsanitize=fuzzer-no-link in the flags)" OFF)

add_library(orb_fuzz_inputs STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz_inputs.cpp)
target_link_libraries(orb_fuzz_inputs PUBLIC orb_render orb_camera orb_world orb_bmp)

orb_add_test(orb_fuzz_regression_tests ${CMAKE_CURRENT_LIST_DIR}/fuzz_regression_test.cpp LIBS orb_fuzz_inputs)
target_compile_definitions(orb_fuzz_regression_tests PRIVATE ORB_FUZZ_DIR="${CMAKE_CURRENT_LIST_DIR}")

add_executable(orb_fuzz_seeds EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/make_seeds.cpp)
target_link_libraries(orb_fuzz_seeds PRIVATE orb_camera orb_world orb_bmp)

if(ORB_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ORB_FUZZ needs clang (libFuzzer): configure with CXX=clang++-14, see scripts/fuzz.sh")
    endif()
    foreach(target world bmp)
        add_executable(orb_fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzzer.cpp)
        target_link_libraries(orb_fuzz_${target} PRIVATE orb_fuzz_inputs)
        target_link_options(orb_fuzz_${target} PRIVATE -fsanitize=fuzzer)
    endforeach()
endif()
