# The release's version, read from the newest entry of the .deb's changelog, so that the kit,
# its packages, korvel-pack --version and the changelog name one version: a release adds its
# changelog entry and nothing else. Sets KORVEL_ONEFILE_VERSION; included before project().
cmake_path(SET korvel_changelog NORMALIZE ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian/changelog)
file(STRINGS ${korvel_changelog} korvel_changelog_top LIMIT_COUNT 1)
if(NOT korvel_changelog_top MATCHES "^korvel-onefile \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
  message(FATAL_ERROR "${korvel_changelog} does not begin with \"korvel-onefile (X.Y.Z) ...\"")
endif()
set(KORVEL_ONEFILE_VERSION ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${korvel_changelog})
