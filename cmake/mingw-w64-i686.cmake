# Cross-builds a 32-bit Windows program with Debian's MinGW-w64, for PCs
# that still run 32-bit Windows.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CTYCONV_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
