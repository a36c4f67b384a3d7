# Fuzzing of the world-making inputs: .vox models and scene files (orb_fuzz_vox, orb_fuzz_scene with
# -DORB_FUZZ=ON, see fuzz.cmake), and the regression test replaying their corpora in every build.
add_library(orb_authoring_fuzz_inputs STATIC ${CMAKE_CURRENT_LIST_DIR}/authoring_fuzz_inputs.cpp)
target_link_libraries(orb_authoring_fuzz_inputs PUBLIC orb_authoring)

orb_add_test(orb_authoring_fuzz_regression_tests ${CMAKE_CURRENT_LIST_DIR}/authoring_fuzz_regression_test.cpp
    LIBS orb_authoring_fuzz_inputs)
target_compile_definitions(orb_authoring_fuzz_regression_tests PRIVATE ORB_FUZZ_DIR="${CMAKE_CURRENT_LIST_DIR}")

if(ORB_FUZZ)
    foreach(target vox scene)
        add_executable(orb_fuzz_${target} ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzzer.cpp)
        target_link_libraries(orb_fuzz_${target} PRIVATE orb_authoring_fuzz_inputs)
        target_link_options(orb_fuzz_${target} PRIVATE -fsanitize=fuzzer)
    endforeach()
endif()
