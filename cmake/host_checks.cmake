# korvel-pack built twice more for the build machine, with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer: once with its unit tests (packer/tests), which ctest runs under the
# sanitizers with the inputs of the plain host build; once as the fuzz targets of its readers
# (fuzz/), whose short runs and saved findings ctest runs too (tests/CMakeLists.txt). The same two builds are the
# sanitize and fuzz presets.
include(ExternalProject)
set(korvel_clang -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo)

# The sanitized korvel-pack sits in a kit of its own, whose templates are this build's, so that
# the tests that run it find them as the plain one does.
set(KORVEL_SANITIZE_BINARY_DIR ${CMAKE_BINARY_DIR}/sanitize)
file(MAKE_DIRECTORY ${KORVEL_SANITIZE_BINARY_DIR}/kit/share/korvel-onefile)
file(CREATE_LINK ${KORVEL_TEMPLATE_DIR} ${KORVEL_SANITIZE_BINARY_DIR}/kit/share/korvel-onefile/templates SYMBOLIC)
ExternalProject_Add(korvel_sanitized_packer
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/packer
  BINARY_DIR ${KORVEL_SANITIZE_BINARY_DIR}
  LIST_SEPARATOR |
  CMAKE_ARGS -G Ninja ${korvel_clang} -DKORVEL_SANITIZE=ON -DKORVEL_PACK_OUTPUT_DIR=${KORVEL_SANITIZE_BINARY_DIR}/kit/bin
             ${KORVEL_PACKER_TEST_ARGUMENTS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
add_dependencies(korvel_sanitized_packer korvel_templates)

# What the fuzz targets' corpora start from: the templates, the packed test executables and the
# payload tests' blocks (fuzz/gather_seeds.py reads them from this build tree).
add_custom_target(korvel_fuzz_seed_inputs)
add_dependencies(korvel_fuzz_seed_inputs korvel_templates korvel_e2e_fixtures korvel_payload_fixtures)
ExternalProject_Add(korvel_fuzz_targets
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/packer
  BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
  CMAKE_ARGS -G Ninja ${korvel_clang} -DKORVEL_FUZZ=ON -DKORVEL_DEPS_DIR=${KORVEL_DEPS_DIR}
             -DKORVEL_FUZZ_WINDOWS_BUILD=${CMAKE_BINARY_DIR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
add_dependencies(korvel_fuzz_targets korvel_fuzz_seed_inputs)
