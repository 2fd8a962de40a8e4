# Compile options shared by every project target through one interface target.
add_library(vorlix_options INTERFACE)
target_compile_features(vorlix_options INTERFACE cxx_std_20)
target_include_directories(vorlix_options INTERFACE "${PROJECT_SOURCE_DIR}/plugins" "${PROJECT_SOURCE_DIR}")
target_compile_options(vorlix_options INTERFACE
  -Wall -Wextra -Wno-missing-field-initializers
  # The single-precision arithmetic must give the same results on both targets.
  -ffp-contract=off -fno-fast-math
)
if(VORLIX_WERROR)
  target_compile_options(vorlix_options INTERFACE -Werror)
endif()
