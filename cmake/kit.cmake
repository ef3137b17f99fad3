# The kit: what a user installs to pack applications. The build lays it out in build/.../kit
# exactly as it is installed, so the packers' lookup of the templates works in both:
#   bin/korvel-pack                                  the Linux packer
#   share/korvel-onefile/korvel-pack.exe             the Windows packer
#   share/korvel-onefile/templates/launcher-{gui,console}.exe
#   share/korvel-onefile/mingw-w64-x86_64.cmake     a toolchain file for a cross build on Linux
#   include/korvel/run_code.h                        the main library's entry point
#   lib/cmake/KorvelOnefile/                         the CMake package with korvel_add_onefile
#   share/doc/korvel-onefile/                        README.md, LICENSE and THIRD-PARTY-NOTICES
#   share/man/man1/korvel-pack.1                     korvel-pack(1), made from its --help text
# The layout is fixed (no GNUInstallDirs): korvel-pack finds its templates by it.
include(CMakePackageConfigHelpers)
set(KORVEL_INSTALL_BIN_DIR bin)
set(KORVEL_INSTALL_SHARE_DIR share/korvel-onefile)
set(KORVEL_INSTALL_INCLUDE_DIR include)
set(KORVEL_INSTALL_PACKAGE_DIR lib/cmake/KorvelOnefile)
set(KORVEL_INSTALL_DOC_DIR share/doc/korvel-onefile)
set(KORVEL_INSTALL_MAN_DIR share/man/man1)
set(KORVEL_LICENSE_FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES)
# The user documentation beside the licences.
set(KORVEL_DOC_FILES ${CMAKE_SOURCE_DIR}/README.md ${KORVEL_LICENSE_FILES})
set(KORVEL_KIT_PACKAGE_DIR ${KORVEL_KIT_DIR}/${KORVEL_INSTALL_PACKAGE_DIR})

configure_package_config_file(cmake/KorvelOnefileConfig.cmake.in ${KORVEL_KIT_PACKAGE_DIR}/KorvelOnefileConfig.cmake
  INSTALL_DESTINATION ${KORVEL_INSTALL_PACKAGE_DIR}
  PATH_VARS KORVEL_INSTALL_BIN_DIR KORVEL_INSTALL_SHARE_DIR KORVEL_INSTALL_INCLUDE_DIR)
# A 64-bit consumer only: the templates are x86-64 launchers.
write_basic_package_version_file(${KORVEL_KIT_PACKAGE_DIR}/KorvelOnefileConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
foreach(file KorvelOnefileFunctions.cmake KorvelOnefileStrip.cmake)
  configure_file(cmake/${file} ${KORVEL_KIT_PACKAGE_DIR}/${file} COPYONLY)
endforeach()
configure_file(include/korvel/run_code.h ${KORVEL_KIT_DIR}/include/korvel/run_code.h COPYONLY)
set(KORVEL_TOOLCHAIN_FILE ${CMAKE_SOURCE_DIR}/cmake/toolchains/mingw-w64-x86_64.cmake)
configure_file(${KORVEL_TOOLCHAIN_FILE} ${KORVEL_KIT_DIR}/${KORVEL_INSTALL_SHARE_DIR}/mingw-w64-x86_64.cmake COPYONLY)
foreach(file IN LISTS KORVEL_DOC_FILES)
  cmake_path(GET file FILENAME name)
  configure_file(${file} ${KORVEL_KIT_DIR}/${KORVEL_INSTALL_DOC_DIR}/${name} COPYONLY)
endforeach()
# korvel-pack(1) from the Linux packer's --help, whenever the packer is built again.
set(KORVEL_MAN_PAGE ${KORVEL_KIT_DIR}/${KORVEL_INSTALL_MAN_DIR}/korvel-pack.1)
add_custom_command(
  OUTPUT ${KORVEL_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -DKORVEL_PACK=${KORVEL_PACK} -DVERSION=${PROJECT_VERSION} -DOUTPUT=${KORVEL_MAN_PAGE}
          -P ${CMAKE_SOURCE_DIR}/cmake/korvel_pack_man_page.cmake
  DEPENDS ${KORVEL_PACK} ${CMAKE_SOURCE_DIR}/cmake/korvel_pack_man_page.cmake
  COMMENT "Writing korvel-pack(1)"
  VERBATIM)
add_custom_target(korvel_man_page ALL DEPENDS ${KORVEL_MAN_PAGE})
add_dependencies(korvel_man_page korvel_host_tools)

# THIRD-PARTY-NOTICES carries zstd's licence as the pinned source has it: a zstd whose
# licence text differs stops the configure until the notices are brought up to date.
set(KORVEL_ZSTD_LICENSE ${KORVEL_DEPS_DIR}/zstd/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVEL_ZSTD_LICENSE})
file(READ ${KORVEL_ZSTD_LICENSE} zstd_license)
file(READ ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES notices)
string(FIND "${notices}" "${zstd_license}" zstd_license_at)
if(zstd_license_at EQUAL -1)
  message(FATAL_ERROR "THIRD-PARTY-NOTICES does not hold the text of ${KORVEL_ZSTD_LICENSE} as it is: "
                      "copy the new licence of zstd there")
endif()

# The same package inside this build, for the example: the packer and the templates are
# outputs of this build, made by the targets named in KORVEL_ONEFILE_BUILD_TARGETS.
add_executable(KorvelOnefile::korvel-pack IMPORTED GLOBAL)
set_target_properties(KorvelOnefile::korvel-pack PROPERTIES
  IMPORTED_LOCATION ${KORVEL_PACK}
  KORVEL_ONEFILE_TEMPLATES "${KORVEL_TEMPLATES}"
  KORVEL_ONEFILE_BUILD_TARGETS "korvel_host_tools;korvel_templates")
add_library(KorvelOnefile::run_code INTERFACE IMPORTED GLOBAL)
set_target_properties(KorvelOnefile::run_code PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/include)
include(cmake/KorvelOnefileFunctions.cmake)

# cmake --install: component linux_packer is bin/korvel-pack and its manual page, component kit
# everything else (the Windows kit is component kit alone).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  # The kit is installed on the machine that builds it, not on the Windows target.
  set(CMAKE_INSTALL_PREFIX /usr/local CACHE PATH "Where cmake --install puts the kit" FORCE)
endif()
install(PROGRAMS ${KORVEL_PACK} DESTINATION ${KORVEL_INSTALL_BIN_DIR} COMPONENT linux_packer)
install(PROGRAMS $<TARGET_FILE:korvel-pack> DESTINATION ${KORVEL_INSTALL_SHARE_DIR} COMPONENT kit)
install(FILES ${KORVEL_TEMPLATES} DESTINATION ${KORVEL_INSTALL_SHARE_DIR}/templates COMPONENT kit)
install(FILES ${KORVEL_TOOLCHAIN_FILE} DESTINATION ${KORVEL_INSTALL_SHARE_DIR} COMPONENT kit)
install(FILES include/korvel/run_code.h DESTINATION ${KORVEL_INSTALL_INCLUDE_DIR}/korvel COMPONENT kit)
install(FILES ${KORVEL_KIT_PACKAGE_DIR}/KorvelOnefileConfig.cmake ${KORVEL_KIT_PACKAGE_DIR}/KorvelOnefileConfigVersion.cmake
              cmake/KorvelOnefileFunctions.cmake cmake/KorvelOnefileStrip.cmake
        DESTINATION ${KORVEL_INSTALL_PACKAGE_DIR} COMPONENT kit)
install(FILES ${KORVEL_DOC_FILES} DESTINATION ${KORVEL_INSTALL_DOC_DIR} COMPONENT kit)
# The manual page goes with the Linux packer: the Windows kit has no man.
install(FILES ${KORVEL_MAN_PAGE} DESTINATION ${KORVEL_INSTALL_MAN_DIR} COMPONENT linux_packer)
