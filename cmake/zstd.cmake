# zstd's common and decompression sources from the unpacked Debian source package,
# optimised as upstream's library build does (-O3, run-time BMI2 dispatch).
set(KORVEL_ZSTD_DIR ${KORVEL_DEPS_DIR}/zstd/lib)
if(NOT EXISTS ${KORVEL_ZSTD_DIR}/zstd.h)
  message(FATAL_ERROR "zstd sources missing in ${KORVEL_ZSTD_DIR}: run scripts/bootstrap.sh")
endif()
file(GLOB KORVEL_ZSTD_SOURCES ${KORVEL_ZSTD_DIR}/common/*.c ${KORVEL_ZSTD_DIR}/decompress/*.c)
add_library(korvel_zstd STATIC ${KORVEL_ZSTD_SOURCES})
target_include_directories(korvel_zstd SYSTEM PUBLIC ${KORVEL_ZSTD_DIR})
target_compile_definitions(korvel_zstd PRIVATE ZSTD_LEGACY_SUPPORT=0 XXH_NAMESPACE=ZSTD_)
target_compile_options(korvel_zstd PRIVATE -O3)
