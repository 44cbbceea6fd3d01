# Installation and packages. "make install" puts the programs, their man
# pages (gzipped, as Debian ships them) and the licence under the prefix;
# the Debian package (PBM2WM_DEBIAN_LAYOUT) has the licence as its copyright
# file and a changelog; the Windows zip holds one folder with the programs
# and a README and the licence written for Windows.

find_program(PBM2WM_GZIP gzip)

# The release date (YYYY-MM-DD) as the seconds since 1970 and as an RFC 2822
# date, for a Debian changelog: days from the civil date, with the year
# starting in March so that leap days come last.
function(pbm2wm_release_dates date epoch_var rfc2822_var)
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
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
  list(GET weekday_names ${weekday} weekday_name)
  math(EXPR month_index "${CMAKE_MATCH_2} - 1")
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET month_names ${month_index} month_name)
  set(${epoch_var} ${epoch} PARENT_SCOPE)
  set(${rfc2822_var} "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
pbm2wm_release_dates(${PBM2WM_RELEASE_DATE} PBM2WM_RELEASE_EPOCH PBM2WM_RELEASE_RFC2822)
# For "make package" without git: the packages' files are dated by this.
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

# The licence as the packages give it: the project's, and where a package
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
    install(TARGETS pbm2wm wm2pbm RUNTIME DESTINATION .)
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
    elseif(kind STREQUAL "licence")
      install(FILES ${PROJECT_BINARY_DIR}/docs/licence DESTINATION ${folder} RENAME ${name})
    elseif(kind STREQUAL "file")
      install(FILES ${PROJECT_SOURCE_DIR}/${source} DESTINATION ${folder} RENAME ${name})
    elseif(kind STREQUAL "gzip" OR kind STREQUAL "changelog")
      set(text ${PROJECT_SOURCE_DIR}/${source})
      if(kind STREQUAL "changelog")
        set(text ${PROJECT_BINARY_DIR}/docs/changelog)
        configure_file(${PROJECT_SOURCE_DIR}/${source} ${text} @ONLY)
      endif()
      string(MAKE_C_IDENTIFIER ${name} target)
      pbm2wm_gzip_file(${text} ${PROJECT_BINARY_DIR}/docs/${name} ${target})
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

set(CPACK_PACKAGE_NAME pbm2wm)
set(CPACK_PACKAGE_VENDOR "The pbm2wm developers")
set(CPACK_PACKAGE_CONTACT "The pbm2wm developers <pbm2wm@users.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert between PBM and CMU window manager bitmaps")
set(CPACK_PACKAGE_DESCRIPTION
  "pbm2wm converts a black-and-white image in PBM, the portable bitmap
format (plain P1 or raw P4), into a CMU window manager bitmap, exactly to
the bit, as a filter from a file or standard input to standard output;
wm2pbm converts such a bitmap back into PBM. img2wm converts images of
other formats (PNG, SVG, GIF, JPEG, BMP, ICO, WebP), one file or whole
folders of icons, through GdkPixbuf.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # README.txt and LICENSE.txt with CR LF line ends, as Notepad and every
  # Windows user expect them.
  configure_file(docs/windows-readme.txt windows/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_BINARY_DIR}/docs/licence windows/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/windows/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME pbm2wm-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME pbm2wm-${PROJECT_VERSION}-win64)
  endif()
endif()

if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # img2wm reads SVG and WebP through GdkPixbuf loaders of their own, which
  # it names when they are missing.
  if(TARGET img2wm)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "librsvg2-common, webp-pixbuf-loader")
  endif()
endif()
include(CPack)
