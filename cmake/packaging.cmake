# Install rules and the packages cpack builds from them: a Debian package
# on Linux, a zip to unpack anywhere on Windows.
include(GNUInstallDirs)

set(CTYCONV_MAINTAINER
  "the ctyconv developers <maintainers@users.noreply.c-seed-7ba9929d.example>")

# The man page names the version the package is built from.
configure_file(man/ctyconv.1.in ${CMAKE_BINARY_DIR}/ctyconv.1 @ONLY)

# A release without its change note would ship last version's changelog.
file(STRINGS CHANGELOG latest_change LIMIT_COUNT 1)
if(NOT latest_change MATCHES "^ctyconv \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "CHANGELOG's latest entry is not version ${PROJECT_VERSION}")
endif()

# Modes come from here, not from the umask of the checkout or the build:
# install(FILES) and install(TARGETS) set 0644 and 0755 themselves, the
# folders they make get this.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # Windows users unpack the zip and read the files in Notepad.
  foreach(text README.md LICENSE)
    get_filename_component(name ${text} NAME_WE)
    add_custom_command(OUTPUT ${name}.txt
      COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${text} -DOUT=${name}.txt
              -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${text} cmake/crlf.cmake VERBATIM)
    list(APPEND windows_texts ${CMAKE_BINARY_DIR}/${name}.txt)
  endforeach()
  add_custom_target(ctyconv_windows_texts ALL DEPENDS ${windows_texts})

  install(TARGETS ctyconv RUNTIME DESTINATION .)
  install(FILES ${windows_texts} DESTINATION .)
  install(FILES examples/CTY.DAT DESTINATION examples)
else()
  # Debian wants both compressed at gzip's best, without a time stamp.
  foreach(text ${CMAKE_BINARY_DIR}/ctyconv.1 ${CMAKE_SOURCE_DIR}/CHANGELOG)
    get_filename_component(name ${text} NAME)
    string(TOLOWER compressed/${name} name)
    add_custom_command(OUTPUT ${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${text} ${name}
      COMMAND gzip -9nf ${name}
      DEPENDS ${text} VERBATIM)
    list(APPEND compressed_texts ${CMAKE_BINARY_DIR}/${name}.gz)
  endforeach()
  add_custom_target(ctyconv_compressed_texts ALL DEPENDS ${compressed_texts})

  install(TARGETS ctyconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/compressed/ctyconv.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/compressed/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/CTY.DAT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME ctyconv)
set(CPACK_PACKAGE_VENDOR "the ctyconv developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert CT's CTY.DAT country file into VEXAlog's VEXA.NEW")
set(CPACK_PACKAGE_DESCRIPTION "ctyconv reads the country file of the CT contest logger, CTY.DAT,
checks its layout line by line and writes the prefix file of the VEXAlog
contest logger, VEXA.NEW, in VEXAlog's own format. Run it in the folder
that holds CTY.DAT.")

if(WIN32)
  math(EXPR windows_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_SYSTEM_NAME win${windows_bits})
  set(CPACK_GENERATOR ZIP)
  # The files sit at the zip's top, so unpacking into C:\ctyconv gives
  # C:\ctyconv\ctyconv.exe.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# Toolchain files of other Debian architectures set this.
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE build_architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(CTYCONV_DEB_ARCHITECTURE "${build_architecture}" CACHE STRING
  "Debian architecture of the package (dpkg --print-architecture of the target)")

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CTYCONV_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CTYCONV_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripping and the lintian overrides belong to the package only: a
# cmake --install keeps the program as it was built.
set(CPACK_CTYCONV_STRIP ${CMAKE_STRIP})
set(CPACK_CTYCONV_LINTIAN_OVERRIDES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-member-modes.cmake)

include(CPack)
