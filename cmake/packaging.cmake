# Installation and packages: "make install" and a Debian package put the
# programs, their man pages (gzipped where gzip is found, as Debian ships
# them) and the licence in the usual places; a Windows zip holds the
# programs, the README and the licence side by side.

# The version, set once in project(), reaches the man pages here.
find_program(PBM2WM_GZIP gzip)

function(pbm2wm_install_program name)
  if(WIN32)
    install(TARGETS ${name} RUNTIME DESTINATION .)
    return()
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(page ${PROJECT_BINARY_DIR}/docs/${name}.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${name}.1.in ${page} @ONLY)
  if(PBM2WM_GZIP)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${PBM2WM_GZIP} -9 -n -c ${page} > ${page}.gz
      DEPENDS ${page}
      COMMENT "Compressing the man page of ${name}")
    add_custom_target(${name}_man ALL DEPENDS ${page}.gz)
    set(page ${page}.gz)
  endif()
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

if(WIN32)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
endif()

set(CPACK_PACKAGE_NAME pbm2wm)
set(CPACK_PACKAGE_VENDOR "The pbm2wm developers")
set(CPACK_PACKAGE_CONTACT "The pbm2wm developers <pbm2wm@users.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert between PBM and CMU window manager bitmaps")
set(CPACK_PACKAGE_DESCRIPTION
  "pbm2wm converts a black-and-white image in PBM, the portable bitmap format
(plain P1 or raw P4), into a CMU window manager bitmap, exactly to the bit,
as a filter from a file or standard input to standard output; wm2pbm
converts such a bitmap back into PBM.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME pbm2wm-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME pbm2wm-${PROJECT_VERSION}-win64)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
