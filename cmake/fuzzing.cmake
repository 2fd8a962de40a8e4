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
