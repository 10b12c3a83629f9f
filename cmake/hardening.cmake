# Test-only builds that prove the failure handling and the reading of any
# input: a fault-injecting POSIX layer and an in-memory one.

# The in-memory platform: whole runs inside a test or the fuzzer.
add_library(ctyconv_platform_memory STATIC src/test/memory_platform.cc src/platform/failure.cc)
target_link_libraries(ctyconv_platform_memory PUBLIC ctyconv_core)

if(CTYCONV_FUZZ)
  add_executable(ctyconv_fuzzer src/run/run_fuzzer.cc)
  target_link_libraries(ctyconv_fuzzer PRIVATE ctyconv_core ctyconv_platform_memory)
  target_link_options(ctyconv_fuzzer PRIVATE -fsanitize=fuzzer)
endif()

if(NOT CTYCONV_TESTS)
  return()
endif()

if(NOT WIN32)
  # The product's POSIX layer over system calls that fail on demand.
  add_library(ctyconv_platform_faults STATIC
    src/platform/platform-posix.cc src/platform/system_calls-faults.cc
    src/platform/console-stdio.cc src/platform/failure.cc)
  target_include_directories(ctyconv_platform_faults PUBLIC src)

  add_executable(ctyconv_faulty src/run/main.cc)
  target_link_libraries(ctyconv_faulty PRIVATE ctyconv_core ctyconv_platform_faults)

  add_test(NAME fault_walk
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fault_walk.sh
      ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ctyconv_faulty>)
  # Every case with reads and writes that move a random part of what they
  # ask for gives what a plain run gives.
  add_test(NAME whole_process_cases_short_moves
    COMMAND ${CMAKE_COMMAND} -E env CTYCONV_SHORT_MOVES=3
      bash ${CMAKE_SOURCE_DIR}/tests/run_cases.sh ${CMAKE_SOURCE_DIR}/tests/cases
      ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ctyconv_faulty>)
  # The walk again with such moves, so that it meets the calls they add,
  # and 200 generated files. The loops they go through are the same on
  # every processor, and under qemu-arm, beside the other suites of the
  # cross builds, they took 57 s and 134 s: native builds run them.
  if(NOT CMAKE_CROSSCOMPILING)
    add_test(NAME fault_walk_short_moves
      COMMAND ${CMAKE_COMMAND} -E env CTYCONV_SHORT_MOVES=7
        bash ${CMAKE_SOURCE_DIR}/tests/fault_walk.sh $<TARGET_FILE:ctyconv_faulty>)
    add_test(NAME generated_files_short_moves
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/short_moves.sh
        $<TARGET_FILE:generate_country_file> $<TARGET_FILE:ctyconv> $<TARGET_FILE:ctyconv_faulty>)
  endif()
endif()

# Counts past 16 bits without large files on disk.
add_executable(ctyconv_run_tests src/run/run_test.cc src/run/own_window_test.cc)
target_link_libraries(ctyconv_run_tests PRIVATE
  ctyconv_core ctyconv_platform_memory GTest::gtest_main)
gtest_discover_tests(ctyconv_run_tests)

# The fuzzer's properties over its seed corpus, in every build.
add_executable(ctyconv_fuzz_replay src/run/run_fuzzer.cc src/test/fuzz_replay.cc)
target_link_libraries(ctyconv_fuzz_replay PRIVATE ctyconv_core ctyconv_platform_memory)
add_test(NAME fuzz_corpus_replay
  COMMAND ctyconv_fuzz_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus)
