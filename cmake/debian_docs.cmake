# The .deb's own documents in usr/share/doc/korvel-onefile, made at configure time into
# KORVEL_DEBIAN_DOCS_DIR: the machine-readable copyright file (DEP-5), written from LICENSE and
# zstd's LICENSE so that each text lives in one place, and the changelog, compressed as Debian
# wants it (gzip -9n: no name and no time stamp in the header, the same bytes every time).
set(KORVEL_DEBIAN_DOCS_DIR ${CMAKE_BINARY_DIR}/debian-docs)

# korvel_dep5_license(FILE COPYRIGHT_VAR TEXT_VAR): the holder from FILE's "Copyright (c) ..."
# line, and the licence text after that line as a DEP-5 field body: each line indented by one
# space, an empty line written as " .".
function(korvel_dep5_license file copyright_var text_var)
  file(READ ${file} text)
  string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n" copyright_line "${text}")
  if(NOT copyright_line)
    message(FATAL_ERROR "${file} has no \"Copyright (c) ...\" line")
  endif()
  set(${copyright_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  string(FIND "${text}" "${copyright_line}" at)
  string(LENGTH "${copyright_line}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${text}" ${at} -1 text)
  string(STRIP "${text}" text)
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n +\n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n +\n" "\n .\n" text "${text}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

korvel_dep5_license(${CMAKE_SOURCE_DIR}/LICENSE korvel_copyright korvel_license)
korvel_dep5_license(${KORVEL_ZSTD_LICENSE} zstd_copyright zstd_license)
configure_file(packaging/debian/copyright.in ${KORVEL_DEBIAN_DOCS_DIR}/copyright @ONLY)

configure_file(packaging/debian/changelog ${CMAKE_BINARY_DIR}/debian-changelog COPYONLY)
execute_process(COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/debian-changelog
                OUTPUT_FILE ${KORVEL_DEBIAN_DOCS_DIR}/changelog.Debian.gz
                RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the .deb's changelog: ${gzip_status}")
endif()
