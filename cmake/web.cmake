# The page: the same core and main, built by Emscripten as a module that
# runs in a Web Worker, then bundled with the page code into one script so
# that the page works from file:// and needs no fetch.
set_target_properties(ctyconv PROPERTIES OUTPUT_NAME ctyconv-module)
set(web_library ${CMAKE_SOURCE_DIR}/src/platform/platform-web.js)
# No memory growth: the run keeps to its fixed blocks (one read block and
# one write buffer of 256 KiB) for any input size, and a run that needed
# more would stop instead of growing.
target_link_options(ctyconv PRIVATE
  -sENVIRONMENT=worker
  -sMODULARIZE=1
  -sEXPORT_NAME=createCtyconv
  -sFILESYSTEM=0
  -sMALLOC=emmalloc
  -sTOTAL_STACK=262144
  -sINITIAL_MEMORY=8388608
  -sALLOW_MEMORY_GROWTH=0
  --js-library=${web_library})
set_property(TARGET ctyconv APPEND PROPERTY LINK_DEPENDS ${web_library})

find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
set(page_dir ${CMAKE_BINARY_DIR}/page)
# The page shows the version it was built as.
configure_file(web/index.html ${page_dir}/index.html @ONLY)
set(page_files ${page_dir}/ctyconv.css ${page_dir}/ctyconv.js)
add_custom_command(
  OUTPUT ${page_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${page_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/ctyconv.css ${page_dir}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/bundle.mjs ${page_dir}/ctyconv.js
    ${CMAKE_SOURCE_DIR}/web/page.js $<TARGET_FILE_DIR:ctyconv>/ctyconv-module.js
    $<TARGET_FILE_DIR:ctyconv>/ctyconv-module.wasm ${CMAKE_SOURCE_DIR}/web/worker.js
  DEPENDS ctyconv web/ctyconv.css web/page.js web/worker.js web/bundle.mjs
  COMMENT "Bundling the page in ${page_dir}"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${page_files})

install(FILES ${page_dir}/index.html ${page_files} DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_PACKAGE_NAME ctyconv)
set(CPACK_PACKAGE_FILE_NAME ctyconv-${PROJECT_VERSION}-web)
set(CPACK_GENERATOR ZIP)
include(CPack)
