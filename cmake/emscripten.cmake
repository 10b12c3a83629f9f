# The web preset's toolchain: Debian's Emscripten, or a plain word on what
# is missing. CMake goes on after the error: with Ninja found here and a
# compiler named (one never run), it blames neither and stops with only
# this message.
set(emscripten_toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
if(NOT EXISTS ${emscripten_toolchain})
  find_program(CMAKE_MAKE_PROGRAM ninja)
  set(CMAKE_CXX_COMPILER false)
  message(FATAL_ERROR "Emscripten is missing (no ${emscripten_toolchain}). "
    "The page builds with Debian's emscripten and node-acorn: "
    "sudo apt install emscripten node-acorn")
endif()
include(${emscripten_toolchain})
