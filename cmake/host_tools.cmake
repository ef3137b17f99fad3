# korvel-pack for the build machine, built natively with zstd from the project's pinned sources
# into the kit's bin/ folder, from where it finds the templates in share/korvel-onefile/templates;
# its tests link the templates' inputs again with the mingw tools to compare what they make with
# what korvel-pack makes (not built with KORVEL_KIT_ONLY).
include(ExternalProject)
set(KORVEL_HOST_BINARY_DIR ${CMAKE_BINARY_DIR}/host)
set(KORVEL_PACK ${KORVEL_KIT_DIR}/bin/korvel-pack CACHE INTERNAL "")
string(REPLACE ";" "|" korvel_link_options "${KORVEL_TEMPLATE_LINK_OPTIONS}")
# What every host build of the packer with its tests is given (lists joined with '|').
set(KORVEL_PACKER_TEST_ARGUMENTS
    -DKORVEL_GOOGLETEST_DIR=${KORVEL_GOOGLETEST_DIR}
    -DKORVEL_DEPS_DIR=${KORVEL_DEPS_DIR}
    -DKORVEL_TEST_TEMPLATE_DIR=${KORVEL_TEMPLATE_DIR}
    -DKORVEL_TEST_MINGW_CXX=${CMAKE_CXX_COMPILER}
    -DKORVEL_TEST_WINDRES=${CMAKE_RC_COMPILER}
    -DKORVEL_TEST_LINK_OPTIONS=${korvel_link_options}
    -DKORVEL_TEST_LINK_LIBRARIES=$<TARGET_FILE:korvel_launcher>|$<TARGET_FILE:korvel_zstd>)
set(korvel_pack_build_tests ON)
if(KORVEL_KIT_ONLY)
  set(korvel_pack_build_tests OFF)
endif()
ExternalProject_Add(korvel_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/packer
  BINARY_DIR ${KORVEL_HOST_BINARY_DIR}
  LIST_SEPARATOR |
  CMAKE_ARGS
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DKORVEL_PACK_OUTPUT_DIR=${KORVEL_KIT_DIR}/bin
    -DKORVEL_PACK_BUILD_TESTS=${korvel_pack_build_tests}
    ${KORVEL_PACKER_TEST_ARGUMENTS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${KORVEL_PACK})
add_dependencies(korvel_host_tools korvel_templates)

