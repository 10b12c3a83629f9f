# Shared by the MinGW-w64 toolchain files, which set CMAKE_SYSTEM_PROCESSOR
# and CTYCONV_TRIPLET first. The posix thread model, which libstdc++ needs
# for its full feature set.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${CTYCONV_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CTYCONV_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CTYCONV_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CTYCONV_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Users copy ctyconv.exe alone, so the compiler's runtime goes inside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
