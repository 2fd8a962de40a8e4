cmake_minimum_required(VERSION 3.25)
# Checks a built plug-in's symbol table: clap_entry must be the only export,
# and a Windows DLL may import only DLLs that ship with Windows.
#   cmake -DBINARY=<file> -DKIND=pe -DOBJDUMP=<x86_64-w64-mingw32-objdump> -P check_binary.cmake
#   cmake -DBINARY=<file> -DKIND=elf -DNM=<nm> -P check_binary.cmake

if(KIND STREQUAL "pe")
  execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${BINARY}")
  endif()
  # The export name table: lines "\t[   0] clap_entry" after its heading.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]*\\[[ 0-9]+\\][^\n]*\n)*)" table "${dump}")
  string(REGEX MATCHALL "\\][ \t]+[^ \t\n]+" entries "${CMAKE_MATCH_1}")
  set(exports "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\][ \t]+" "" name "${entry}")
    list(APPEND exports "${name}")
  endforeach()
  if(NOT exports STREQUAL "clap_entry")
    message(FATAL_ERROR "exports are [${exports}], expected only clap_entry")
  endif()

  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  # DLLs present on every 64-bit Windows installation.
  set(system_dlls
    kernel32.dll user32.dll gdi32.dll opengl32.dll dwmapi.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll
    oleaut32.dll imm32.dll comdlg32.dll comctl32.dll winmm.dll shlwapi.dll uxtheme.dll bcrypt.dll ntdll.dll
    ws2_32.dll version.dll ucrtbase.dll)
  set(bad "")
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" lower)
    if(NOT lower IN_LIST system_dlls AND NOT lower MATCHES "^api-ms-win-")
      list(APPEND bad "${dll}")
    endif()
  endforeach()
  if(bad)
    message(FATAL_ERROR "imports non-system DLLs: ${bad}")
  endif()
  if(NOT imports)
    message(FATAL_ERROR "no import table found in ${BINARY}")
  endif()
  message(STATUS "exports: ${exports}; ${imports}")
elseif(KIND STREQUAL "elf")
  execute_process(COMMAND "${NM}" -D --defined-only "${BINARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${BINARY}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${dump}")
  set(exports "")
  foreach(line IN LISTS lines)
    # "<address> <type> <name>"; absolute symbols (A) name version nodes, not code or data.
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
      if(NOT CMAKE_MATCH_1 STREQUAL "A")
        # A version script may tag the name ("clap_entry@@VORLIX_1").
        string(REGEX REPLACE "@.*$" "" name "${CMAKE_MATCH_2}")
        list(APPEND exports "${name}")
      endif()
    endif()
  endforeach()
  if(NOT exports STREQUAL "clap_entry")
    message(FATAL_ERROR "exports are [${exports}], expected only clap_entry")
  endif()
  message(STATUS "exports: ${exports}")
else()
  message(FATAL_ERROR "KIND must be pe or elf")
endif()
