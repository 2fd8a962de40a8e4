# Third-party dependencies, all from Debian's packages (see scripts/setup.sh).
#
# The cross build must not see /usr/include as a whole, so the header-only
# libraries are staged into a directory of their own for both targets.
set(VORLIX_SYSINC "${CMAKE_BINARY_DIR}/sysinc")
file(MAKE_DIRECTORY "${VORLIX_SYSINC}")
foreach(d nlohmann fmt stb)
  if(NOT EXISTS "/usr/include/${d}")
    message(FATAL_ERROR "/usr/include/${d} is missing: scripts/setup.sh installs it")
  endif()
  if(NOT EXISTS "${VORLIX_SYSINC}/${d}")
    file(CREATE_LINK "/usr/include/${d}" "${VORLIX_SYSINC}/${d}" SYMBOLIC)
  endif()
endforeach()
add_library(sysdeps INTERFACE)
target_include_directories(sysdeps SYSTEM INTERFACE "${VORLIX_SYSINC}")
target_compile_definitions(sysdeps INTERFACE FMT_HEADER_ONLY)

if(VORLIX_EDITOR)
  include(imgui)
endif()
