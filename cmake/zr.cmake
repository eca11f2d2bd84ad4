# Build conventions shared by every target of the project.
#
# Every target of ours goes through zr_apply_options (the helpers below call
# it): our warning set, -Werror when ZR_WERROR is on (the test build), and the
# sanitizers when ZR_SANITIZE is on. Test executables made by zr_tests also
# get a precompiled header (zr_use_test_pch).

option(ZR_WERROR "Treat compiler warnings in our own targets as errors" OFF)
option(ZR_PCH "Give the test executables a precompiled header" ON)

set(ZR_COMPILE_OPTIONS
  -Wall -Wextra -Wno-unused-parameter $<$<CXX_COMPILER_ID:GNU>:-Wno-class-memaccess>
  -ffp-contract=off -fno-fast-math -fno-strict-aliasing)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The engine defines the sized deletes and its tests call them; GCC has them on by default.
  list(APPEND ZR_COMPILE_OPTIONS -fsized-deallocation)
endif()

# Which sanitizers ZR_SANITIZE builds with: "address" (AddressSanitizer and
# UndefinedBehaviorSanitizer, the test build) or "thread" (ThreadSanitizer,
# which cannot share a process with AddressSanitizer; scripts/tsan).
set(ZR_SANITIZER address CACHE STRING "Sanitizers of ZR_SANITIZE: address (with undefined) or thread")
set_property(CACHE ZR_SANITIZER PROPERTY STRINGS address thread)
if(ZR_SANITIZER STREQUAL "thread")
  set(ZR_SANITIZE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(ZR_SANITIZER STREQUAL "address")
  set(ZR_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
else()
  message(FATAL_ERROR "ZR_SANITIZER is \"${ZR_SANITIZER}\": address or thread")
endif()

# The sanitizer build is the one every test run compiles. At -O1 with line
# tables only (-g1) its test files compile about four times faster than at
# -O2 -g, and every report still names file and line.
if(ZR_SANITIZE)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
endif()

# mold links the sanitized test executables about three times faster than ld.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold ZR_HAVE_MOLD)
if(ZR_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

function(zr_apply_options target)
  target_compile_options(${target} PRIVATE ${ZR_COMPILE_OPTIONS})
  if(ZR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ZR_SANITIZE)
    target_compile_options(${target} PRIVATE ${ZR_SANITIZE_FLAGS})
    target_link_options(${target} PRIVATE ${ZR_SANITIZE_FLAGS})
  endif()
endfunction()

# zr_library(name folder deps...): static library zr_<name> from folder/*.cpp,
# headers included as "name/header.h" from engine/source.
function(zr_library name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(zr_${name} STATIC ${sources})
  target_include_directories(zr_${name} PUBLIC ${CMAKE_SOURCE_DIR}/engine/source ${CMAKE_SOURCE_DIR})
  target_link_libraries(zr_${name} PUBLIC ${ARGN})
  zr_apply_options(zr_${name})
  if(ZR_SANITIZE)
    target_link_options(zr_${name} INTERFACE ${ZR_SANITIZE_FLAGS})
  endif()
endfunction()

# zr_use_test_pch(target): the target's files see GoogleTest and the common
# standard headers through a precompiled header. It costs about 3 CPU-seconds
# to build and saves 0.6 to 0.9 s on each file, so zr_tests gives it to
# executables of five files or more. Each executable builds its own: one
# shared between them would have to match every executable's flags exactly,
# and a library that adds, say, -D_REENTRANT to its users would make GCC
# refuse it. Only system headers go into it: a header of ours would be named
# by its absolute path, which differs in every checkout and so would miss the
# compiler cache in a fresh clone.
function(zr_use_test_pch target)
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <cstring> <string> <thread> <vector>)
endfunction()

# Mesa's shader disk cache of the build's shader steps, every GL test process
# and the journeys' program: a shader that one of them compiled and llvmpipe
# turned into machine code is read back by every later one instead of being
# compiled again (the GL tests create and delete the display per test).
# Measured with `time build/test/graphics_tests --gtest_filter='LightPasses.*'`:
# 46 CPU-s with the cache off, 5 with it filled. It is kept beside the
# compiler cache, not in the build tree, so that a fresh clone (a CI run that
# keeps ~/.cache, as it keeps ccache's folder) finds the shaders of the last
# run compiled; Mesa keys each entry by the shader and the driver's build, so
# trees and versions share it safely. It stays out of the user's own cache.
set(ZR_MESA_SHADER_CACHE_DIR "" CACHE PATH "Mesa's shader cache of the tests and the build's shader steps (empty: zr-mesa-shader-cache in $XDG_CACHE_HOME or ~/.cache)")
if(ZR_MESA_SHADER_CACHE_DIR)
  set(ZR_MESA_SHADER_CACHE ${ZR_MESA_SHADER_CACHE_DIR})
elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(ZR_MESA_SHADER_CACHE $ENV{XDG_CACHE_HOME}/zr-mesa-shader-cache)
elseif(NOT "$ENV{HOME}" STREQUAL "")
  set(ZR_MESA_SHADER_CACHE $ENV{HOME}/.cache/zr-mesa-shader-cache)
else()
  set(ZR_MESA_SHADER_CACHE ${CMAKE_BINARY_DIR}/mesa-shader-cache)
endif()
set(ZR_MESA_CACHE_ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=false;MESA_SHADER_CACHE_DIR=${ZR_MESA_SHADER_CACHE}")

# What every test process runs with: headless SDL video and audio, OpenGL
# on the software rasteriser, the tests' shader cache and no rasteriser
# worker threads. llvmpipe ends its workers at exit while the leak checker
# walks the threads; on a loaded machine that walk could crash on an ending
# thread's dynamic TLS ("Tracer caught signal 11", about one run in sixty of
# gpu_tests at load 15; none in 120 without the workers). The tests'
# drawings are tiny, so one thread draws them as fast.
set(ZR_TEST_ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=offscreen;LIBGL_ALWAYS_SOFTWARE=1;${ZR_MESA_CACHE_ENVIRONMENT};LP_NUM_THREADS=0")

# A whole shuffled run goes through this script: it makes the run once more,
# in the same order and with the leak check, only where LeakSanitizer's
# tracer crashed at the exit of a process whose tests all passed.
set(ZR_SHUFFLED_RUN ${CMAKE_SOURCE_DIR}/tests/scheme/shuffled_run.sh)

# zr_require_libraries(executable libs...): every zr_ library an executable
# links must be a target by now. A renamed library, or one whose folder has
# no sources yet, stops the configuration with both names, instead of
# dropping a whole folder of tests without a word.
function(zr_require_libraries executable)
  foreach(lib ${ARGN})
    if(NOT TARGET ${lib} AND lib MATCHES "^zr_")
      message(FATAL_ERROR "${executable} links ${lib}, which is no target (renamed, or its folder has no sources yet)")
    endif()
  endforeach()
endfunction()

# zr_test_files_optimize(target): in the sanitizer build a test
# executable's own files compile at ZR_TEST_OPTIMIZE (-O0), the libraries
# they test staying at -O1. Under both sanitizers a test file's cost is nearly all
# code generation for its instrumented test bodies (GCC's -ftime-report on
# tests/windows/hud_test.cpp: 77% "opt and generate"); at -O0 it compiles in
# 10 CPU-seconds instead of 24, while the work the tests run stays in the
# -O1 libraries. Sanitizers, warnings and -Werror are the same, but for
# GCC's maybe-uninitialized, which without its flow analysis at -O0 takes
# any buffer passed by reference for unset (the sort's key slot in
# core/sort.h): that one is checked on the libraries here and in the
# Release build. The fuzz targets' files get it too (the test build only
# replays their seeds; about a third less to compile), the benchmarks'
# files not: at -O0 they compile only about 15% faster, while their smoke
# runs would time unoptimised loops of their own.
set(ZR_TEST_OPTIMIZE -O0 CACHE STRING "Optimisation of the test executables' own files in the sanitizer build (empty: as the libraries)")
function(zr_test_files_optimize target)
  if(ZR_SANITIZE AND ZR_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE ${ZR_TEST_OPTIMIZE})
    if(ZR_TEST_OPTIMIZE STREQUAL "-O0" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
endfunction()

# How long an executable may take to list its GoogleTest cases (seconds):
# minutes of margin over a listing on a machine at load 40.
set(ZR_DISCOVERY_TIMEOUT 300)

# zr_tests(name folder libs...): one GoogleTest executable per source folder.
function(zr_tests name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  zr_require_libraries(${name}_tests ${ARGN})
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} zr_test_paths GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  zr_apply_options(${name}_tests)
  zr_test_files_optimize(${name}_tests)
  list(LENGTH sources files)
  if(ZR_PCH AND files GREATER_EQUAL 5)
    zr_use_test_pch(${name}_tests)
  endif()
  # Each case is also a CTest test of its own, labelled "case", for picking
  # one out locally (scripts/test -R Name). The default run leaves them out:
  # every case already runs in its executable's whole run below.
  # The cases are listed when ctest starts, by running each executable new
  # since the last listing (every one, after a fresh build). A listing that
  # passes its limit stops the whole ctest run before any test: at load 37
  # windows_tests took 19.5 s to list its cases (1.7 s of CPU), against
  # CMake's default limit of 5 s.
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${ZR_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS case)
  # Window, GPU and sound tests run headless: SDL's offscreen video and dummy
  # audio drivers, OpenGL on the software rasteriser. Set after discovery:
  # a list value does not pass through gtest_discover_tests's PROPERTIES.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_env.cmake)
  file(WRITE ${env_file}
    "if(${name}_tests_TESTS)\n"
    "  set_tests_properties(\${${name}_tests_TESTS} PROPERTIES ENVIRONMENT\n"
    "    \"${ZR_TEST_ENVIRONMENT}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
  # The run CI makes: every case of the folder once, in one process, in a
  # random order (the seed is in the output), so a test that depends on what
  # an earlier one left behind fails here. scripts/test --thorough sets
  # GTEST_REPEAT=2 for these, which also catches a test that leans on its own
  # earlier run (a static tally, a static that keeps a thread's state). A
  # large folder is cut into shards of about ten source files' tests each
  # (GoogleTest shards by test, then shuffles within the shard), so that its
  # run neither nears the limit nor holds up the end of a parallel ctest.
  math(EXPR shards "(${files} + 9) / 10")
  if(shards LESS_EQUAL 1)
    add_test(NAME ${name}_tests_shuffled COMMAND ${ZR_SHUFFLED_RUN} $<TARGET_FILE:${name}_tests>)
    set_tests_properties(${name}_tests_shuffled PROPERTIES ENVIRONMENT "${ZR_TEST_ENVIRONMENT}" TIMEOUT 1800)
  else()
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      set(test ${name}_tests_shuffled_${shard})
      add_test(NAME ${test} COMMAND ${ZR_SHUFFLED_RUN} $<TARGET_FILE:${name}_tests>)
      set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "${ZR_TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}" TIMEOUT 1800)
    endforeach()
  endif()
endfunction()

# zr_bench(name folder libs...): one Google Benchmark executable per folder,
# with a short smoke run registered as a test so that CI keeps it working.
function(zr_bench name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  zr_require_libraries(${name}_bench ${ARGN})
  add_executable(${name}_bench ${sources} ${CMAKE_SOURCE_DIR}/bench/bench_main.cpp)
  target_link_libraries(${name}_bench PRIVATE ${ARGN} zr_test_paths benchmark::benchmark)
  target_include_directories(${name}_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench)  # pair.h
  zr_apply_options(${name}_bench)
  if(ZR_TESTS)
    add_test(NAME ${name}_bench_smoke COMMAND ${name}_bench --benchmark_min_time=0.001)
    # A smoke run proves the benchmark still works; leaks are the unit tests'
    # business. Benchmarks also end with thread pools of the libraries they
    # race (OpenMP, the rasteriser) still parked, and the leak checker's thread
    # walk can crash on those at exit on a loaded machine.
    set_tests_properties(${name}_bench_smoke PROPERTIES ENVIRONMENT "${ZR_TEST_ENVIRONMENT};ASAN_OPTIONS=detect_leaks=0:halt_on_error=1")
  endif()
endfunction()
