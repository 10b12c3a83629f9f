# Test-only builds that prove the failure handling and the reading of any
# input: a fault-injecting POSIX layer and an in-memory one.

if(NOT WIN32)
  # The product's POSIX layer over system calls that fail on demand.
  add_library(ctyconv_platform_faults STATIC
    src/run/platform-posix.cc src/run/system_calls-faults.cc)
  target_link_libraries(ctyconv_platform_faults PUBLIC ctyconv_core)

  add_executable(ctyconv_faulty src/run/main.cc)
  target_link_libraries(ctyconv_faulty PRIVATE ctyconv_core ctyconv_platform_faults)

  add_test(NAME fault_walk
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fault_walk.sh $<TARGET_FILE:ctyconv_faulty>)
endif()
