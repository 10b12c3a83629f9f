# Run by cpack once the Debian package is made. Its three members
# (debian-binary, control.tar.gz, data.tar.gz) get in the ar header the
# modes cpack's umask gave their files, 0664 under umask 002; dpkg ignores
# them, but they made the package's bytes depend on the umask. Each is set
# to 0644, as dpkg-deb writes them.
set(wanted "100644  ")
foreach(deb ${CPACK_PACKAGE_FILES})
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${deb} size)
  file(WRITE ${deb}.mode "${wanted}")
  set(offset 8)  # past "!<arch>\n"
  while(offset LESS size)
    # Name 16, time 12, owner 6, group 6, mode 8, size 10, then "`\n".
    file(READ ${deb} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 40 8 mode)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    string(SUBSTRING "${header}" 58 2 end)
    if(NOT end STREQUAL "`\n" OR NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: no ar member header at byte ${offset}")
    endif()
    if(NOT mode STREQUAL wanted)
      math(EXPR at "${offset} + 40")
      execute_process(COMMAND dd of=${deb} bs=1 seek=${at} conv=notrunc status=none
        INPUT_FILE ${deb}.mode COMMAND_ERROR_IS_FATAL ANY)
    endif()
    # Members start on even bytes.
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE ${deb}.mode)
endforeach()
