cmake_minimum_required(VERSION 3.25)
# Runs cross-digest in the native build and in the Windows build (under the
# emulator) and requires the same digest for every run; where they differ,
# both write those runs' words and the first differing word of each is shown.
#   cmake -DNATIVE_PROGRAM=... -DNATIVE_PLUGIN=... -DPROGRAM=... -DPLUGIN=... -DEMULATOR=wine -DWORK_DIR=...
#         -P compare.cmake

foreach(file IN ITEMS "${NATIVE_PROGRAM}" "${NATIVE_PLUGIN}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: build the native preset first (cmake --build --preset linux)")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# run(NAME COMMAND...): runs in WORK_DIR, standard output into NAME.txt; any
# exit code but 0 stops the test.
function(run name)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_FILE "${WORK_DIR}/${name}.txt"
                  ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}):\n${errors}")
  endif()
endfunction()

run(linux "${NATIVE_PROGRAM}" digests "${NATIVE_PLUGIN}")
run(windows ${EMULATOR} "${PROGRAM}" digests "${PLUGIN}")
execute_process(COMMAND "${NATIVE_PROGRAM}" compare linux.txt windows.txt WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(rc EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${report}")
  return()
endif()
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "compare failed (${rc}):\n${errors}")
endif()

string(REGEX MATCH "differing:([^\n]*)" line "${report}")
separate_arguments(keys UNIX_COMMAND "${CMAKE_MATCH_1}")
run(linux_words "${NATIVE_PROGRAM}" words "${NATIVE_PLUGIN}" linux ${keys})
run(windows_words ${EMULATOR} "${PROGRAM}" words "${PLUGIN}" windows ${keys})
execute_process(COMMAND "${NATIVE_PROGRAM}" compare linux.txt windows.txt linux windows
                WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE report)
# Printed as it stands: message() would rewrap its lines.
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${report}")
message(FATAL_ERROR "the Windows build computes other bits than the native one")
