# zstd from the unpacked Debian source package, optimised as upstream's library build does
# (-O3, run-time BMI2 dispatch): the launcher's decompression side, and the Windows packer's.
set(KORVEL_ZSTD_DIR ${KORVEL_DEPS_DIR}/zstd/lib)
if(NOT EXISTS ${KORVEL_ZSTD_DIR}/zstd.h)
  message(FATAL_ERROR "zstd sources missing in ${KORVEL_ZSTD_DIR}: run scripts/bootstrap.sh")
endif()
file(GLOB KORVEL_ZSTD_SOURCES ${KORVEL_ZSTD_DIR}/common/*.c ${KORVEL_ZSTD_DIR}/decompress/*.c)
add_library(korvel_zstd STATIC ${KORVEL_ZSTD_SOURCES})
target_include_directories(korvel_zstd SYSTEM PUBLIC ${KORVEL_ZSTD_DIR})
target_compile_definitions(korvel_zstd PRIVATE ZSTD_LEGACY_SUPPORT=0 XXH_NAMESPACE=ZSTD_)
target_compile_options(korvel_zstd PRIVATE -O3)

# The Windows korvel-pack's zstd: compression with worker threads as well, from the same
# sources, so that it writes the same frames as the build machine's packer.
file(GLOB KORVEL_ZSTD_PACKER_SOURCES ${KORVEL_ZSTD_DIR}/common/*.c ${KORVEL_ZSTD_DIR}/compress/*.c
     ${KORVEL_ZSTD_DIR}/decompress/*.c)
add_library(korvel_zstd_packer STATIC ${KORVEL_ZSTD_PACKER_SOURCES})
target_include_directories(korvel_zstd_packer SYSTEM PUBLIC ${KORVEL_ZSTD_DIR})
target_compile_definitions(korvel_zstd_packer PRIVATE ZSTD_LEGACY_SUPPORT=0 XXH_NAMESPACE=ZSTD_ ZSTD_MULTITHREAD)
target_compile_options(korvel_zstd_packer PRIVATE -O3)
