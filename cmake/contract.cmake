# The contract between the launcher and the packer (common/contract/): header-only, so one
# interface target whose include root, common/, holds that folder alone. The launcher's build
# and both packers include this file; includes name the folder ("contract/block_layout.h").
include_guard(GLOBAL)
get_filename_component(KORVEL_CONTRACT_ROOT ${CMAKE_CURRENT_LIST_DIR}/../common ABSOLUTE)
add_library(korvel_contract INTERFACE)
target_include_directories(korvel_contract INTERFACE ${KORVEL_CONTRACT_ROOT})
