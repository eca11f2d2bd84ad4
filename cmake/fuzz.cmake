# Fuzz targets (tests/fuzz/README.md).
#
# ZR_FUZZ=ON (a clang build tree, made by scripts/fuzz): every library is
# built with the fuzzer's coverage hooks and the address and undefined-
# behaviour checkers, and each target links libFuzzer. Otherwise, in a test
# build, each target links a small replay main and becomes a CTest test that
# runs its seeds and its saved inputs once.

option(ZR_FUZZ "Build the fuzz targets with clang's libFuzzer" OFF)

if(ZR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZR_FUZZ needs clang (scripts/fuzz configures it)")
  endif()
  set(ZR_SANITIZE ON)
  # Calls through a function pointer of the wrong type are checked too.
  add_compile_options(-fsanitize=fuzzer-no-link -fsanitize=function)
endif()

# zr_fuzz(name libs...): target tests/fuzz/<name>_fuzz.cpp.
function(zr_fuzz name)
  zr_require_libraries(${name}_fuzz ${ARGN})
  if(NOT TARGET zr_fuzz_support)
    if(ZR_FUZZ)
      set(entry fuzz_libfuzzer.cpp)
    else()
      set(entry fuzz_replay.cpp)
    endif()
    add_library(zr_fuzz_support OBJECT
      ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/${entry})
    target_link_libraries(zr_fuzz_support PUBLIC zr_core)
    target_include_directories(zr_fuzz_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
    zr_apply_options(zr_fuzz_support)
    if(NOT ZR_FUZZ)
      zr_test_files_optimize(zr_fuzz_support)
    endif()
  endif()

  add_executable(${name}_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}_fuzz.cpp)
  target_link_libraries(${name}_fuzz PRIVATE zr_fuzz_support ${ARGN})
  set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  zr_apply_options(${name}_fuzz)
  if(ZR_FUZZ)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  else()
    zr_test_files_optimize(${name}_fuzz)  # a replay of its seeds, as a test
    add_test(NAME fuzz_${name} COMMAND ${name}_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set_tests_properties(fuzz_${name} PROPERTIES ENVIRONMENT "${ZR_TEST_ENVIRONMENT}")
  endif()
endfunction()
