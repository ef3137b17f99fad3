# korvel-pack and its tests, built natively for the build machine against its libzstd.
include(ExternalProject)
set(KORVEL_HOST_BINARY_DIR ${CMAKE_BINARY_DIR}/host)
set(KORVEL_PACK ${KORVEL_HOST_BINARY_DIR}/korvel-pack CACHE INTERNAL "")
ExternalProject_Add(korvel_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/packer
  BINARY_DIR ${KORVEL_HOST_BINARY_DIR}
  CMAKE_ARGS
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DKORVEL_MINGW_CXX=${CMAKE_CXX_COMPILER}
    -DKORVEL_KIT_DIR=${KORVEL_KIT_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${KORVEL_PACK})
add_dependencies(korvel_host_tools korvel_kit)

# The packer's own tests are host programs: run them natively, not through wine.
add_test(NAME korvel_pack_host_tests
         COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${KORVEL_HOST_BINARY_DIR} --output-on-failure)
