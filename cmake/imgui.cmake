# Dear ImGui 1.86, compiled from Debian's source package for both targets, with
# the OpenGL 3 backend (and the Win32 backend on Windows). Our own configuration
# header turns ImGui's assertions into logged reports (a failed check inside a
# host must never end the host's process) and gives ImGui a stable sort (so the
# font atlas is the same on both targets).
set(IMGUI_DIR "${PROJECT_SOURCE_DIR}/build/_deps/imgui" CACHE PATH "Dear ImGui sources")
if(NOT EXISTS "${IMGUI_DIR}/imgui.cpp")
  execute_process(COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/fetch-imgui.sh" "${IMGUI_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not fetch the Dear ImGui sources")
  endif()
endif()

# ImGui 1.86's OpenGL loader declares its table of function pointers one entry
# shorter than its list of names, so loading writes past the array (undefined
# behaviour, though still inside the union). The backend is compiled from a
# copy in the build folder whose table is sized to the list; the copied .cpp
# includes the copied loader before any other.
set(imgui_backend_dir "${CMAKE_BINARY_DIR}/imgui_backend")
file(READ "${IMGUI_DIR}/backends/imgui_impl_opengl3_loader.h" loader)
string(REGEX MATCH "proc_names\\[\\] = {[^}]*}" names "${loader}")
string(REGEX MATCHALL "\"gl[A-Za-z0-9]+\"" names "${names}")
list(LENGTH names name_count)
if(name_count EQUAL 0)
  message(FATAL_ERROR "no function names in ImGui's OpenGL loader")
endif()
string(REGEX REPLACE "GL3WglProc ptr\\[[0-9]+\\];" "GL3WglProc ptr[${name_count}];" loader "${loader}")
# Written through configure_file, which leaves an unchanged copy untouched.
file(WRITE "${imgui_backend_dir}/loader.h.in" "${loader}")
configure_file("${imgui_backend_dir}/loader.h.in" "${imgui_backend_dir}/imgui_impl_opengl3_loader.h" COPYONLY)
configure_file("${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp" "${imgui_backend_dir}/imgui_impl_opengl3.cpp" COPYONLY)

add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp
  ${imgui_backend_dir}/imgui_impl_opengl3.cpp
  ${PROJECT_SOURCE_DIR}/framework/editor/imgui_assert.cpp
  ${PROJECT_SOURCE_DIR}/framework/editor/imgui_sort.cpp)
target_compile_options(imgui PRIVATE -w)  # 1.86 sources under C++20 warn about enum arithmetic
target_compile_features(imgui PUBLIC cxx_std_20)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends)
target_include_directories(imgui PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(imgui PUBLIC maths)  # our configuration routes ImGui's maths through it
target_compile_definitions(imgui PUBLIC
  IMGUI_DISABLE_OBSOLETE_FUNCTIONS
  IMGUI_USE_WCHAR32
  IMGUI_USER_CONFIG="framework/editor/imgui_config.h")
if(WIN32)
  target_sources(imgui PRIVATE ${IMGUI_DIR}/backends/imgui_impl_win32.cpp)
  target_link_libraries(imgui PUBLIC opengl32 gdi32 dwmapi)
else()
  target_link_libraries(imgui PUBLIC ${CMAKE_DL_LIBS})  # the OpenGL3 loader dlopen()s libGL
endif()
