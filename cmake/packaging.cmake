# Installation and the Windows zip. "make install" puts the programs, their
# man pages (gzipped, as Debian ships them) and the licence under the
# prefix; the Debian package (debian/rules) installs the same with
# PBM2WM_DEBIAN_LAYOUT, its copyright file and changelog being debian/'s;
# the Windows zip holds one folder with the programs and a README and the
# licence written for Windows.

find_program(PBM2WM_GZIP gzip)

# The release date (YYYY-MM-DD) as the seconds since 1970: days from the
# civil date, with the year starting in March so that leap days come last.
function(pbm2wm_release_epoch date epoch_var)
  string(REGEX MATCH "^([0-9]+)-0*([0-9]+)-0*([0-9]+)$" matched ${date})
  if(NOT matched)
    message(FATAL_ERROR "the release date ${date} is not YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted_month "${month} + 9")
  else()
    math(EXPR shifted_month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400")
  set(${epoch_var} ${epoch} PARENT_SCOPE)
endfunction()
pbm2wm_release_epoch(${PBM2WM_RELEASE_DATE} PBM2WM_RELEASE_EPOCH)
# For "make package-windows" without git: the zip's files are dated by this.
file(WRITE ${PROJECT_BINARY_DIR}/release-epoch "${PBM2WM_RELEASE_EPOCH}\n")

# A text file compressed as Debian ships it: gzip -9 -n, no name or time
# inside, so that the same text gives the same bytes.
function(pbm2wm_gzip_file source target name)
  add_custom_command(OUTPUT ${target}
    COMMAND ${PBM2WM_GZIP} -9 -n -c ${source} > ${target}
    DEPENDS ${source}
    COMMENT "Compressing ${name}")
  add_custom_target(${name}_gz ALL DEPENDS ${target})
endfunction()

# The licence as the zip gives it: the project's, and where the zip
# holds the web page (PBM2WM_WEB_SITE, the folder make web assembles), the
# licence of the zip writer that the page bundles.
set(PBM2WM_WEB_SITE "" CACHE PATH "The web page's folder, for the packages to hold")
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pbm2wm_licence)
if(PBM2WM_WEB_SITE)
  file(READ ${PROJECT_SOURCE_DIR}/src/web/vendor/fflate-LICENSE bundled_licence)
  string(APPEND pbm2wm_licence "\n"
    "The web page bundles fflate, a zip writer (fflate.js, beside the page),\n"
    "under this licence:\n\n${bundled_licence}")
endif()
file(WRITE ${PROJECT_BINARY_DIR}/docs/licence "${pbm2wm_licence}")

# Installs what cmake/install-layout.txt lists for this build: its lines
# for every install, and those of the Debian package or of make install.
function(pbm2wm_install_layout)
  if(WIN32)
    install(TARGETS pbm2wm wm2pbm img2wm RUNTIME DESTINATION .)
    return()
  endif()
  set(this_layout prefix)
  if(PBM2WM_DEBIAN_LAYOUT)
    set(this_layout debian)
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/install-layout.txt lines REGEX "^[a-z]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 where)
    list(GET fields 1 path)
    list(GET fields 2 kind)
    list(GET fields 3 source)
    if(NOT where STREQUAL "all" AND NOT where STREQUAL this_layout)
      continue()
    endif()
    # A program this build does not make (img2wm without GdkPixbuf), and
    # its man page, are left out.
    if((kind STREQUAL "program" OR kind STREQUAL "manual") AND NOT TARGET ${source})
      continue()
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    get_filename_component(name ${path} NAME)
    if(kind STREQUAL "program")
      install(TARGETS ${source} RUNTIME DESTINATION ${folder})
    elseif(kind STREQUAL "manual")
      set(page ${PROJECT_BINARY_DIR}/docs/${source}.1)
      configure_file(${PROJECT_SOURCE_DIR}/docs/${source}.1.in ${page} @ONLY)
      if(PBM2WM_GZIP)
        pbm2wm_gzip_file(${page} ${page}.gz ${source}_man)
        set(page ${page}.gz)
      endif()
      install(FILES ${page} DESTINATION ${folder})
    elseif(kind STREQUAL "file")
      install(FILES ${PROJECT_SOURCE_DIR}/${source} DESTINATION ${folder} RENAME ${name})
    elseif(kind STREQUAL "gzip")
      string(MAKE_C_IDENTIFIER ${name} target)
      pbm2wm_gzip_file(${PROJECT_SOURCE_DIR}/${source} ${PROJECT_BINARY_DIR}/docs/${name} ${target})
      install(FILES ${PROJECT_BINARY_DIR}/docs/${name} DESTINATION ${folder})
    else()
      message(FATAL_ERROR "cmake/install-layout.txt: ${path} is of no kind known here (${kind})")
    endif()
  endforeach()
endfunction()

# The web page, files of mode 644: in the zip's web folder, and in the
# Debian package under /usr/share/pbm2wm/web.
if(PBM2WM_WEB_SITE)
  if(WIN32)
    set(web_folder web)
  else()
    set(web_folder ${CMAKE_INSTALL_DATADIR}/pbm2wm/web)
  endif()
  install(DIRECTORY ${PBM2WM_WEB_SITE}/ DESTINATION ${web_folder}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

# The Windows zip, by CPack (the Debian package is debian/'s).
if(WIN32)
  set(CPACK_PACKAGE_NAME pbm2wm)
  set(CPACK_PACKAGE_VENDOR "The pbm2wm developers")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert between PBM and CMU window manager bitmaps")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_STRIP_FILES ON)
  # README.txt and LICENSE.txt with CR LF line ends, as Notepad and every
  # Windows user expect them. README.txt is the Windows guide, its title
  # given the version.
  set(guide_title "pbm2wm on Windows\n=================\n")
  file(READ ${PROJECT_SOURCE_DIR}/docs/windows.md guide)
  string(FIND "${guide}" "${guide_title}" title_at)
  if(NOT title_at EQUAL 0)
    message(FATAL_ERROR "docs/windows.md does not start with its title, pbm2wm on Windows, underlined with =")
  endif()
  string(LENGTH "${guide_title}" title_length)
  string(SUBSTRING "${guide}" ${title_length} -1 guide)
  string(REGEX REPLACE "." "=" underline "pbm2wm ${PROJECT_VERSION} on Windows")
  file(WRITE ${PROJECT_BINARY_DIR}/windows/README.txt.in "pbm2wm ${PROJECT_VERSION} on Windows\n${underline}\n${guide}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/windows.md)
  configure_file(${PROJECT_BINARY_DIR}/windows/README.txt.in windows/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_BINARY_DIR}/docs/licence windows/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/windows/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME pbm2wm-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME pbm2wm-${PROJECT_VERSION}-win64)
  endif()
  include(CPack)
endif()
