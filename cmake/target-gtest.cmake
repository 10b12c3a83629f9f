# A cross build's tests link GoogleTest built for the target. Debian's
# libgtest-dev ships the source, so it is built once per build folder with
# the same toolchain and flags as ctyconv and installed into a prefix
# there, where find_package(GTest) then finds it.
set(CTYCONV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source to build for the target")
set(prefix ${CMAKE_BINARY_DIR}/googletest)
if(NOT EXISTS ${prefix}/lib/cmake/GTest/GTestConfig.cmake)
  message(STATUS "Building GoogleTest for ${CMAKE_SYSTEM_PROCESSOR} from ${CTYCONV_GTEST_SOURCE}")
  get_directory_property(definitions COMPILE_DEFINITIONS)
  list(TRANSFORM definitions PREPEND -D)
  list(JOIN definitions " " flags)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CTYCONV_GTEST_SOURCE} -B ${prefix}-build
      -G ${CMAKE_GENERATOR} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
      --toolchain ${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_FLAGS=${flags} -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX=${prefix}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${prefix}-build --target install
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(GTest_DIR ${prefix}/lib/cmake/GTest CACHE PATH "GoogleTest built for the target" FORCE)
