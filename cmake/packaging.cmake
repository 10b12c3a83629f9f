# Install rules and the packages cpack builds from them: a Debian package
# on Linux, a zip to unpack anywhere on Windows.
include(GNUInstallDirs)

# The man page names the version the package is built from.
configure_file(man/ctyconv.1.in ${CMAKE_BINARY_DIR}/ctyconv.1 @ONLY)

if(WIN32)
  # Windows users unpack the zip and read the files in Notepad.
  install(TARGETS ctyconv RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION . RENAME README.txt)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES examples/CTY.DAT DESTINATION examples)
else()
  install(TARGETS ctyconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/ctyconv.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/CTY.DAT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME ctyconv)
set(CPACK_PACKAGE_VENDOR "the ctyconv developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert CT's CTY.DAT country file into VEXAlog's VEXA.NEW")
set(CPACK_PACKAGE_DESCRIPTION "ctyconv reads the country file of the CT contest logger, CTY.DAT,
checks its layout line by line and writes the prefix file of the VEXAlog
contest logger, VEXA.NEW, in VEXAlog's own format. Run it in the folder
that holds CTY.DAT.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  math(EXPR windows_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_SYSTEM_NAME win${windows_bits})
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

# Toolchain files of other Debian architectures set this.
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE build_architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(CTYCONV_DEB_ARCHITECTURE "${build_architecture}" CACHE STRING
  "Debian architecture of the package (dpkg --print-architecture of the target)")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CTYCONV_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the ctyconv developers")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
