# Google Benchmark for the cross build: Debian ships the library for Linux
# only, so the Windows build compiles its sources from Debian's source package
# (the version the Linux build links), the library and its main alone.
set(BENCHMARK_DIR "${PROJECT_SOURCE_DIR}/build/_deps/benchmark" CACHE PATH "Google Benchmark sources")
if(NOT EXISTS "${BENCHMARK_DIR}/src/benchmark.cc")
  execute_process(COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/fetch-source.sh" benchmark "${BENCHMARK_DIR}"
                          src/benchmark.cc RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not fetch the Google Benchmark sources")
  endif()
endif()

file(GLOB benchmark_sources "${BENCHMARK_DIR}/src/*.cc")
list(REMOVE_ITEM benchmark_sources "${BENCHMARK_DIR}/src/benchmark_main.cc")
find_package(Threads REQUIRED)
add_library(benchmark STATIC ${benchmark_sources})
target_compile_options(benchmark PRIVATE -w)  # not our code
target_include_directories(benchmark SYSTEM PUBLIC "${BENCHMARK_DIR}/include")
target_include_directories(benchmark PRIVATE "${BENCHMARK_DIR}/src")
# What the library's own build finds by trying the compiler: g++ 12 has both.
target_compile_definitions(benchmark PRIVATE HAVE_STD_REGEX HAVE_STEADY_CLOCK)
target_compile_definitions(benchmark PUBLIC BENCHMARK_STATIC_DEFINE)
target_link_libraries(benchmark PRIVATE Threads::Threads)
if(WIN32)
  target_link_libraries(benchmark PRIVATE shlwapi)
endif()
add_library(benchmark_main STATIC "${BENCHMARK_DIR}/src/benchmark_main.cc")
target_compile_options(benchmark_main PRIVATE -w)
target_link_libraries(benchmark_main PUBLIC benchmark)
add_library(benchmark::benchmark ALIAS benchmark)
add_library(benchmark::benchmark_main ALIAS benchmark_main)
