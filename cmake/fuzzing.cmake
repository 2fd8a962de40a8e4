# libFuzzer targets, for clang builds (the fuzz preset). Every library is
# compiled with the fuzzer's coverage (-fsanitize=fuzzer-no-link in the preset);
# only the targets link libFuzzer's main. scripts/fuzz.sh runs them.

# vorlix_add_fuzz(<target> SOURCES ... LIBS ...)
function(vorlix_add_fuzz target)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} vorlix_options)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endfunction()

# A program that writes fuzz targets' seed inputs, built with the same
# libraries and sanitizers but without libFuzzer's main.
# vorlix_add_fuzz_seeder(<target> SOURCES ... LIBS ...)
function(vorlix_add_fuzz_seeder target)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} vorlix_options)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
endfunction()

# Writes <fuzz target>'s seed inputs into seeds/<fuzz target> of the build
# tree whenever the target is built and the seeder has changed, the directory
# emptied first: <seeder> [args...] <directory>.
# vorlix_fuzz_seeds(<fuzz target> <seeder> [args...])
function(vorlix_fuzz_seeds fuzz_target seeder)
  set(dir "${CMAKE_BINARY_DIR}/seeds/${fuzz_target}")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${fuzz_target}_seeds.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${dir}"
    COMMAND ${seeder} ${ARGN} "${dir}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${seeder}
    COMMENT "Seed inputs of ${fuzz_target}"
    VERBATIM)
  add_custom_target(${fuzz_target}_seed_inputs DEPENDS "${stamp}")
  add_dependencies(${fuzz_target} ${fuzz_target}_seed_inputs)
endfunction()
