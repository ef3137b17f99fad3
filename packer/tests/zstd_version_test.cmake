# The configure step refuses zstd sources of another version than the project's, and takes its own.
# cmake -DZSTD_CMAKE=cmake/zstd.cmake -DDEPS_DIR=.deps -DWORK_DIR=DIR -P zstd_version_test.cmake
file(READ ${DEPS_DIR}/zstd/lib/zstd.h header)
string(REGEX REPLACE "(#define ZSTD_VERSION_RELEASE +)[0-9]+" "\\199" header "${header}")
file(WRITE ${WORK_DIR}/zstd/lib/zstd.h "${header}")
foreach(deps ${WORK_DIR} ${DEPS_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -DKORVEL_DEPS_DIR=${deps} -P ${ZSTD_CMAKE}
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  list(APPEND outcomes "${result}: ${error}")
endforeach()
list(GET outcomes 0 other)
list(GET outcomes 1 own)
if(NOT other MATCHES "^1: .*are version '1\\.5\\.99', not 1\\.5\\.4 \\(KORVEL_ZSTD_VERSION in cmake/zstd.cmake\\)")
  message(FATAL_ERROR "other sources: ${other}")
endif()
if(NOT own STREQUAL "0: ")
  message(FATAL_ERROR "the project's sources: ${own}")
endif()
