# Cross-builds for IBM Z with Debian's g++-s390x-linux-gnu: a big-endian
# processor, so that the portable path is tested where byte order differs.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CTYCONV_TRIPLET s390x-linux-gnu)
set(CTYCONV_QEMU qemu-s390x)
set(CTYCONV_DEB_ARCHITECTURE s390x CACHE STRING "Debian architecture of the package")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
