# zstd from the unpacked Debian source package (scripts/bootstrap.sh), built one way for every
# program that links it: the launcher's decoder in the mingw build, and the compressor of both
# packers, the Windows one in the mingw build and the Linux one in the host project
# (packer/CMakeLists.txt includes this file too). Both packers thus write their frames with the
# same code, whatever zstd the build machine has installed.
include_guard(GLOBAL)

# The zstd that the packers' output and the launcher's decoder are made and measured with.
set(KORVEL_ZSTD_VERSION 1.5.4)

if(NOT KORVEL_DEPS_DIR)
  set(KORVEL_DEPS_DIR ${CMAKE_CURRENT_LIST_DIR}/../.deps)
endif()
set(KORVEL_ZSTD_DIR ${KORVEL_DEPS_DIR}/zstd/lib)
if(NOT EXISTS ${KORVEL_ZSTD_DIR}/zstd.h)
  message(FATAL_ERROR "zstd sources missing in ${KORVEL_ZSTD_DIR}: run scripts/bootstrap.sh")
endif()
# ZSTD_VERSION_STRING is "MAJOR.MINOR.RELEASE" of these three.
file(STRINGS ${KORVEL_ZSTD_DIR}/zstd.h zstd_version_lines REGEX "^#define ZSTD_VERSION_(MAJOR|MINOR|RELEASE) +[0-9]+")
string(REGEX REPLACE "[^;]*MAJOR +([0-9]+);[^;]*MINOR +([0-9]+);[^;]*RELEASE +([0-9]+)" "\\1.\\2.\\3"
       zstd_found_version "${zstd_version_lines}")
if(NOT zstd_found_version STREQUAL KORVEL_ZSTD_VERSION)
  message(FATAL_ERROR "the zstd sources in ${KORVEL_ZSTD_DIR} are version '${zstd_found_version}', not "
                      "${KORVEL_ZSTD_VERSION} (KORVEL_ZSTD_VERSION in cmake/zstd.cmake): run scripts/bootstrap.sh "
                      "after removing ${KORVEL_DEPS_DIR}/zstd")
endif()

# korvel_add_zstd(TARGET [COMPRESS]): a static zstd library, optimised as upstream's library build
# does (-O3, run-time BMI2 dispatch). Without COMPRESS the decoder alone; with it the compressor
# as well, with worker threads. The Huffman decoder's x86-64 assembly, which zstd uses on Linux
# and macOS only, is left out, so that both hosts run the same C code.
function(korvel_add_zstd target)
  cmake_parse_arguments(PARSE_ARGV 1 zstd "COMPRESS" "" "")
  set(parts common decompress)
  if(zstd_COMPRESS)
    list(APPEND parts compress)
  endif()
  list(TRANSFORM parts REPLACE "(.+)" "${KORVEL_ZSTD_DIR}/\\1/*.c")
  file(GLOB sources ${parts})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM PUBLIC ${KORVEL_ZSTD_DIR})
  target_compile_definitions(${target} PRIVATE ZSTD_LEGACY_SUPPORT=0 XXH_NAMESPACE=ZSTD_ ZSTD_DISABLE_ASM)
  target_compile_options(${target} PRIVATE -O3)
  if(zstd_COMPRESS)
    find_package(Threads REQUIRED)
    target_compile_definitions(${target} PRIVATE ZSTD_MULTITHREAD)
    target_link_libraries(${target} PUBLIC Threads::Threads)
  endif()
endfunction()

# korvel_add_zstd_cli(TARGET): zstd's command-line program, zstd.exe, from the same sources, as
# upstream's programs/Makefile builds it: -O3, multithreaded (which also gives it asynchronous
# reading and writing), static, no legacy formats. The benchmark times it; the tests pack it
# unchanged as a main program.
function(korvel_add_zstd_cli target)
  cmake_path(GET KORVEL_ZSTD_DIR PARENT_PATH source)
  file(GLOB sources ${source}/lib/common/*.c ${source}/lib/compress/*.c ${source}/lib/decompress/*.c
       ${source}/lib/dictBuilder/*.c ${source}/programs/*.c)
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME zstd)
  target_include_directories(${target} PRIVATE ${source}/lib ${source}/lib/common ${source}/programs)
  target_compile_definitions(${target} PRIVATE ZSTD_MULTITHREAD ZSTD_LEGACY_SUPPORT=0 XXH_NAMESPACE=ZSTD_)
  target_compile_options(${target} PRIVATE -O3)
  target_link_options(${target} PRIVATE -static -pthread -s)
endfunction()
