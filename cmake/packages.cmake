# cpack (cmake --build --preset windows --target package): the Linux kit as a .tar.gz and a
# .deb, the Windows kit (everything but the Linux packer) as a .zip, in build/.../packages.
set(CPACK_PACKAGE_NAME korvel-onefile)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvel")
set(CPACK_PACKAGE_CONTACT "Korvel onefile developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Packs a Windows x86-64 application into one self-unpacking executable")
set(CPACK_PACKAGE_DESCRIPTION
    "korvel-pack for Linux and for Windows, the Korvel onefile launcher templates, the run_code header and the CMake package with korvel_add_onefile.")
set(CPACK_GENERATOR TGZ DEB ZIP)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# korvel-pack's libraries (the C and C++ runtimes; zstd is linked in), as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The kit's toolchain file names Debian's mingw-w64 compilers of the posix thread model.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "g++-mingw-w64-x86-64-posix, gcc-mingw-w64-x86-64-posix")
# The .deb's copyright file and changelog, added by package_generators.cmake to the .deb only.
include(cmake/debian_docs.cmake)
set(CPACK_KORVEL_DEBIAN_DOCS_DIR ${KORVEL_DEBIAN_DOCS_DIR})
# A source package holds the sources only: no build trees, no unpacked third-party sources.
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build/" "/\\.deps/" "__pycache__")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_generators.cmake)
include(CPack)
