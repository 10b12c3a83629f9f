# Run by cpack on the Debian package's files before it packs them: strips
# the program as Debian's own packages are stripped (lintian counts the
# compiler's .comment as unneeded) and adds the lintian overrides.
set(staged ${CPACK_TEMPORARY_DIRECTORY})
execute_process(
  COMMAND ${CPACK_CTYCONV_STRIP} --strip-all --remove-section=.comment --remove-section=.note
          ${staged}/usr/bin/ctyconv
  COMMAND_ERROR_IS_FATAL ANY)
# Both would keep the modes of the umask and of the checkout.
file(MAKE_DIRECTORY ${staged}/usr/share/lintian/overrides)
file(COPY_FILE ${CPACK_CTYCONV_LINTIAN_OVERRIDES} ${staged}/usr/share/lintian/overrides/ctyconv)
file(CHMOD ${staged}/usr/share/lintian ${staged}/usr/share/lintian/overrides
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${staged}/usr/share/lintian/overrides/ctyconv
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
