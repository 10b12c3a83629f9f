# Shared by the Linux cross toolchain files, which set CTYCONV_TRIPLET
# (Debian's name for the cross compiler and its sysroot under /usr),
# CTYCONV_QEMU and CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CTYCONV_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CTYCONV_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CTYCONV_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the target's programs under qemu-user, with the cross
# compiler's own libraries as the target's root.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CTYCONV_QEMU} -L /usr/${CTYCONV_TRIPLET})
