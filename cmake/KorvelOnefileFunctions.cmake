# korvel_add_onefile(): a target that packs a DLL target or an executable target, the DLLs it
# needs, a folder and files into one Korvel onefile executable with korvel-pack, at build time.
# Loaded by the KorvelOnefile package, which provides the imported targets
# KorvelOnefile::korvel-pack and KorvelOnefile::run_code that it uses.
#
#   korvel_add_onefile(<name> {MAIN_LIBRARY <dll-target> | MAIN_EXECUTABLE <exe-target>}
#                      [DIRECTORY <dir>] [FILES <file>...]
#                      [CONSOLE | GUI] [UTF8] [DPI_AWARE] [REQUIRE_ADMIN] [ICON <ico>]
#                      [SPLASH <png-or-bmp> [SPLASH_TIMEOUT <seconds>] [SPLASH_DELAY <ms>]]
#                      [ERROR_DIALOG]
#                      [VERSION <v>] [FILE_VERSION <v>] [PRODUCT_VERSION <v>] [COMPANY <t>]
#                      [DESCRIPTION <t>] [PRODUCT_NAME <t>] [COPYRIGHT <t>]
#                      [DIRECTORY_SPEC <s>] [CACHE [CACHE_NAME <t>] [CACHE_VERIFY]]
#                      [LEVEL <n>] [WINDOW_LOG <n>] [FAILURE_EXIT_CODE <n>]
#                      [OUTPUT_NAME <file>] [EXCLUDE <pattern>...]
#                      [DLL_SEARCH <dir>...] [ASSUME_SYSTEM <name>...] [ALLOW_MISSING_DLLS] [STRIP]
#                      [MAIN_ARGUMENTS <text>...] [ENVIRONMENT <NAME=VALUE>...])
#
# MAIN_EXECUTABLE may be an imported executable (add_executable(node IMPORTED) with
# IMPORTED_LOCATION): an interpreter, which the project does not build, with its script named
# by MAIN_ARGUMENTS ("{APP}\\app\\main.js") and its variables by ENVIRONMENT (one
# --main-argument or --environment each, in order).
#
# The application folder is staged in <binary dir>/<name>_application: the contents of
# DIRECTORY, then FILES, then the main program and the DLLs it links ($<TARGET_RUNTIME_DLLS>),
# all at the top. For an imported main program (a prebuilt DLL or executable) korvel-pack takes
# the DLLs it needs from its own folder (below), or FILES brings them.
# The executable is <binary dir>/<name>.exe (OUTPUT_NAME: another file name or path). Every
# other option is the korvel-pack option of the same name in lower case with '-' for '_'
# (CONSOLE: --console, DIRECTORY_SPEC: --directory-spec, DLL_SEARCH: --dll-search, ...); without
# CONSOLE or GUI an executable keeps its own subsystem; STRIP is korvel_add_onefile's own (below). EXCLUDE gives one --exclude per pattern,
# matched against the staged folder (write '/' between folders). A main library gets the include
# folder of korvel/run_code.h; an executable runs unchanged.
#
# korvel-pack refuses a main program that needs a DLL which neither the staged folder nor Windows
# has; it takes such DLLs from the --dll-search folders, which are DLL_SEARCH, then the folders
# where the compiler finds its runtime DLLs (mingw-w64: libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll; MSVC: those that InstallRequiredSystemLibraries names), then the folders
# of the imported DLL targets among the main program and what it links (linked before this call).
#
# STRIP: the staged main program and DLLs, and copies of the compiler's runtime DLLs that are
# searched before the compiler's folders, lose their debug sections and symbol table through the
# toolchain's strip (CMAKE_STRIP); the files they are copied from stay as they are.
# The output may not be a file that the pack is made from (the main program's or a linked DLL's
# build output as the targets' properties say at this call, a FILES entry, or a path inside
# DIRECTORY).
#
# The target gets two properties: KORVEL_ONEFILE_EXECUTABLE (the packed executable's path) and
# KORVEL_ONEFILE_APPLICATION_FOLDER (the staged folder).
include_guard(GLOBAL)

# Stops the configuration with one message: the texts after `name`, joined (read one by one
# from ARGV<n>, which keeps a text's ';', unlike ARGN).
function(_korvel_onefile_fail name)
  set(text)
  math(EXPR last "${ARGC} - 1")
  foreach(index RANGE 1 ${last})
    string(APPEND text "${ARGV${index}}")
  endforeach()
  message(FATAL_ERROR "korvel_add_onefile(${name}): ${text}")
endfunction()

# A path as given, or relative to `base`.
function(_korvel_onefile_absolute out path base)
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE absolute)
  set(${out} "${absolute}" PARENT_SCOPE)
endfunction()

# The runtime DLLs that what the compiler builds needs without -static, where the compiler finds
# them.
function(_korvel_onefile_runtime_dlls out)
  set(dlls)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(MINGW AND ("CXX" IN_LIST languages OR "C" IN_LIST languages))
    set(compiler ${CMAKE_C_COMPILER})
    if("CXX" IN_LIST languages)
      set(compiler ${CMAKE_CXX_COMPILER})
    endif()
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${compiler} -print-file-name=${dll}
                      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # A compiler that does not find the file prints its name alone.
      if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
        cmake_path(NORMAL_PATH found)
        list(APPEND dlls ${found})
      endif()
    endforeach()
  elseif(MSVC)
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS_SKIP TRUE)  # names them, installs nothing
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS_NO_WARNINGS TRUE)
    include(InstallRequiredSystemLibraries)
    list(APPEND dlls ${CMAKE_INSTALL_SYSTEM_RUNTIME_LIBS})
  endif()
  set(${out} ${dlls} PARENT_SCOPE)
endfunction()

# The folders of the runtime DLLs above.
function(_korvel_onefile_runtime_folders out)
  _korvel_onefile_runtime_dlls(dlls)
  set(folders)
  foreach(dll IN LISTS dlls)
    cmake_path(GET dll PARENT_PATH folder)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# `target` and the targets it links, directly or through their link interfaces (an imported
# target's own link step is not ours), aliases resolved, each once.
function(_korvel_onefile_linked_targets out target)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    set(links)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      if(NOT (imported AND property STREQUAL "LINK_LIBRARIES"))
        get_target_property(linked ${current} ${property})
        if(linked)
          list(APPEND links ${linked})
        endif()
      endif()
    endforeach()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET "${link}")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The folders of the imported DLL targets among `targets` (a prebuilt DLL or executable), as
# generator expressions.
function(_korvel_onefile_imported_folders out targets)
  set(folders)
  foreach(target IN LISTS targets)
    get_target_property(imported ${target} IMPORTED)
    get_target_property(type ${target} TYPE)
    if(imported AND type MATCHES "^(SHARED_LIBRARY|EXECUTABLE)$")
      list(APPEND folders "$<TARGET_FILE_DIR:${target}>")
    endif()
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The file that a DLL or executable target builds (or names, when imported), for each
# configuration this build can make, read from the target's properties as they are now; a
# value that holds a generator expression is left out, as it cannot be known before generation.
function(_korvel_onefile_target_files out target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  set(configurations ${CMAKE_CONFIGURATION_TYPES})
  set(multi_config TRUE)
  if(NOT configurations)
    set(configurations "${CMAKE_BUILD_TYPE}")
    if(NOT CMAKE_BUILD_TYPE)
      set(configurations NoConfig)  # the name that imported targets' properties use for it
    endif()
    set(multi_config FALSE)
  endif()
  # Prefix and suffix as CMake gives them for the target's type.
  set(kind EXECUTABLE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(kind SHARED_LIBRARY)
  elseif(type STREQUAL "MODULE_LIBRARY")
    set(kind SHARED_MODULE)
  endif()
  set(files)
  foreach(configuration IN LISTS configurations)
    string(TOUPPER "${configuration}" upper)
    set(file)
    if(imported)
      foreach(property IMPORTED_LOCATION_${upper} IMPORTED_LOCATION)
        get_target_property(file ${target} ${property})
        if(file)
          break()
        endif()
      endforeach()
    else()
      # A multi-configuration generator adds the configuration's folder unless the
      # configuration's own property names the folder.
      get_target_property(binary_dir ${target} BINARY_DIR)
      get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY_${upper})
      if(NOT folder)
        get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
        if(NOT folder)
          set(folder ${binary_dir})
        endif()
        if(multi_config)
          set(folder ${folder}/${configuration})
        endif()
      endif()
      foreach(property OUTPUT_NAME_${upper} RUNTIME_OUTPUT_NAME OUTPUT_NAME)
        get_target_property(base ${target} ${property})
        if(base)
          break()
        endif()
      endforeach()
      if(NOT base)
        set(base ${target})
      endif()
      get_target_property(prefix ${target} PREFIX)
      if(prefix STREQUAL "prefix-NOTFOUND")
        set(prefix "${CMAKE_${kind}_PREFIX}")
      endif()
      get_target_property(suffix ${target} SUFFIX)
      if(suffix STREQUAL "suffix-NOTFOUND")
        set(suffix "${CMAKE_${kind}_SUFFIX}")
      endif()
      cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${binary_dir}" NORMALIZE)
      set(file "${folder}/${prefix}${base}${suffix}")
    endif()
    if(file AND NOT file MATCHES "\\$<")
      cmake_path(NORMAL_PATH file)
      list(APPEND files "${file}")
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(korvel_add_onefile name)
  # Quoted: set() would take a bare CACHE for its own keyword.
  set(flags "CONSOLE;GUI;UTF8;DPI_AWARE;REQUIRE_ADMIN;CACHE;CACHE_VERIFY;ALLOW_MISSING_DLLS;ERROR_DIALOG")
  # Options of korvel_add_onefile alone, not passed to korvel-pack.
  set(own_flags STRIP)
  set(texts VERSION FILE_VERSION PRODUCT_VERSION COMPANY DESCRIPTION PRODUCT_NAME COPYRIGHT DIRECTORY_SPEC
            CACHE_NAME)
  set(numbers LEVEL WINDOW_LOG FAILURE_EXIT_CODE SPLASH_TIMEOUT SPLASH_DELAY)
  set(values MAIN_LIBRARY MAIN_EXECUTABLE DIRECTORY ICON SPLASH OUTPUT_NAME ${texts} ${numbers})
  set(lists FILES EXCLUDE DLL_SEARCH ASSUME_SYSTEM MAIN_ARGUMENTS ENVIRONMENT)
  cmake_parse_arguments(PARSE_ARGV 1 arg "${flags};${own_flags}" "${values}" "${lists}")

  if(arg_UNPARSED_ARGUMENTS)
    list(GET arg_UNPARSED_ARGUMENTS 0 first)
    _korvel_onefile_fail(${name} "unknown option '${first}'")
  endif()
  foreach(keyword IN LISTS arg_KEYWORDS_MISSING_VALUES)
    _korvel_onefile_fail(${name} "option ${keyword} needs a value")
  endforeach()
  set(seen)
  foreach(argument IN LISTS ARGN)
    if(argument IN_LIST flags OR argument IN_LIST own_flags OR argument IN_LIST values OR argument IN_LIST lists)
      if(argument IN_LIST seen)
        _korvel_onefile_fail(${name} "option ${argument} is given twice")
      endif()
      list(APPEND seen ${argument})
    endif()
  endforeach()
  if(NOT TARGET KorvelOnefile::korvel-pack OR NOT TARGET KorvelOnefile::run_code)
    _korvel_onefile_fail(${name} "call find_package(KorvelOnefile) first")
  endif()
  if(TARGET ${name})
    _korvel_onefile_fail(${name} "a target named '${name}' exists already")
  endif()
  if(DEFINED arg_MAIN_LIBRARY AND DEFINED arg_MAIN_EXECUTABLE)
    _korvel_onefile_fail(${name} "give either MAIN_LIBRARY or MAIN_EXECUTABLE, not both")
  endif()
  if(DEFINED arg_MAIN_EXECUTABLE)
    set(main_option MAIN_EXECUTABLE)
    set(main_types "^EXECUTABLE$")
    set(main_hint "an executable (add_executable(${arg_MAIN_EXECUTABLE} ...))")
    set(main_kind "main program")
  elseif(DEFINED arg_MAIN_LIBRARY)
    set(main_option MAIN_LIBRARY)
    set(main_types "^(SHARED|MODULE)_LIBRARY$")
    set(main_hint "a DLL (add_library(${arg_MAIN_LIBRARY} SHARED ...))")
    set(main_kind "main library")
  else()
    _korvel_onefile_fail(${name} "MAIN_LIBRARY <dll-target> is required (or MAIN_EXECUTABLE <exe-target>)")
  endif()
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
    _korvel_onefile_fail(${name} "the ${main_kind} must be built for Windows x86-64 (a mingw-w64 "
                                 "toolchain file, or a Windows compiler), not for ${CMAKE_SYSTEM_NAME}")
  endif()
  set(main ${arg_${main_option}})
  if(NOT TARGET ${main})
    _korvel_onefile_fail(${name} "${main_option} '${main}' is not a target")
  endif()
  get_target_property(main_type ${main} TYPE)
  if(NOT main_type MATCHES "${main_types}")
    _korvel_onefile_fail(${name} "${main_option} '${main}' is a ${main_type}, not ${main_hint}")
  endif()
  if(arg_CONSOLE AND arg_GUI)
    _korvel_onefile_fail(${name} "give either CONSOLE or GUI, not both")
  endif()
  if(arg_STRIP AND NOT CMAKE_STRIP)
    _korvel_onefile_fail(${name} "STRIP needs the toolchain's strip, and CMAKE_STRIP names none "
                                 "(a mingw-w64 toolchain sets it when C or CXX is enabled)")
  endif()

  foreach(option IN LISTS numbers)
    if(DEFINED arg_${option} AND NOT arg_${option} MATCHES "^[0-9]+$")
      _korvel_onefile_fail(${name} "${option} takes a whole number, not '${arg_${option}}'")
    endif()
  endforeach()
  if(DEFINED arg_CACHE_NAME AND NOT arg_CACHE)
    _korvel_onefile_fail(${name} "CACHE_NAME needs CACHE")
  endif()
  if(arg_CACHE_VERIFY AND NOT arg_CACHE)
    _korvel_onefile_fail(${name} "CACHE_VERIFY needs CACHE")
  endif()
  foreach(option SPLASH_TIMEOUT SPLASH_DELAY)
    if(DEFINED arg_${option} AND NOT DEFINED arg_SPLASH)
      _korvel_onefile_fail(${name} "${option} needs SPLASH")
    endif()
  endforeach()
  # The ranges korvel-pack accepts, checked here as well so that a wrong value stops the
  # configuration instead of the build.
  if(DEFINED arg_LEVEL AND (arg_LEVEL LESS 1 OR arg_LEVEL GREATER 22))
    _korvel_onefile_fail(${name} "LEVEL takes 1 to 22, not ${arg_LEVEL}")
  endif()
  if(DEFINED arg_WINDOW_LOG AND (arg_WINDOW_LOG LESS 10 OR arg_WINDOW_LOG GREATER 27))
    _korvel_onefile_fail(${name} "WINDOW_LOG takes 10 to 27, not ${arg_WINDOW_LOG}")
  endif()
  if(DEFINED arg_FAILURE_EXIT_CODE AND (arg_FAILURE_EXIT_CODE LESS 1 OR arg_FAILURE_EXIT_CODE GREATER 255))
    _korvel_onefile_fail(${name} "FAILURE_EXIT_CODE takes 1 to 255, not ${arg_FAILURE_EXIT_CODE}")
  endif()
  if(DEFINED arg_SPLASH_TIMEOUT AND arg_SPLASH_TIMEOUT GREATER 3600)
    _korvel_onefile_fail(${name} "SPLASH_TIMEOUT takes 0 to 3600, not ${arg_SPLASH_TIMEOUT}")
  endif()
  if(DEFINED arg_SPLASH_DELAY AND arg_SPLASH_DELAY GREATER 60000)
    _korvel_onefile_fail(${name} "SPLASH_DELAY takes 0 to 60000, not ${arg_SPLASH_DELAY}")
  endif()

  set(application ${CMAKE_CURRENT_BINARY_DIR}/${name}_application)
  set(output ${name}.exe)
  if(DEFINED arg_OUTPUT_NAME)
    set(output ${arg_OUTPUT_NAME})
  endif()
  _korvel_onefile_absolute(output "${output}" "${CMAKE_CURRENT_BINARY_DIR}")

  # Inputs: what the staging copies and what the packer reads. The list of folder and file
  # names goes into a file that changes only when the list does, so that a file removed from
  # DIRECTORY also repacks.
  set(stage_commands)
  set(inputs)
  set(input_names)
  if(DEFINED arg_DIRECTORY)
    _korvel_onefile_absolute(directory "${arg_DIRECTORY}" "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${directory}")
      _korvel_onefile_fail(${name} "DIRECTORY '${directory}' is not a folder")
    endif()
    file(GLOB_RECURSE directory_files CONFIGURE_DEPENDS "${directory}/*")
    list(SORT directory_files)
    list(APPEND inputs ${directory_files})
    list(APPEND input_names "DIRECTORY ${directory}" ${directory_files})
    list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${directory} ${application})
  endif()
  if(DEFINED arg_FILES)
    set(files)
    foreach(file IN LISTS arg_FILES)
      _korvel_onefile_absolute(file "${file}" "${CMAKE_CURRENT_SOURCE_DIR}")
      get_source_file_property(generated "${file}" GENERATED)
      if(NOT EXISTS "${file}" AND NOT generated)
        _korvel_onefile_fail(${name} "FILES names '${file}', which does not exist")
      endif()
      list(APPEND files ${file})
    endforeach()
    list(APPEND inputs ${files})
    list(APPEND input_names "FILES" ${files})
    list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy ${files} ${application}/)
  endif()

  # The packed executable must not be one of the files it is made from: a build would replace
  # the main program (or a DLL or data file) with it, or pack it into itself the next time.
  _korvel_onefile_linked_targets(linked_targets ${main})
  list(GET linked_targets 0 main_target)  # an alias resolved
  foreach(target IN LISTS linked_targets)
    get_target_property(type ${target} TYPE)
    if(NOT (target STREQUAL main_target OR type STREQUAL "SHARED_LIBRARY"))
      continue()
    endif()
    _korvel_onefile_target_files(target_files ${target})
    if(output IN_LIST target_files)
      if(target STREQUAL main_target)
        _korvel_onefile_fail(${name} "the output '${output}' is the ${main_kind}'s own file (${main_option} '${main}'); "
                                     "give the packed executable another OUTPUT_NAME")
      endif()
      _korvel_onefile_fail(${name} "the output '${output}' is the file of '${target}', a DLL that the ${main_kind} "
                                   "links; give the packed executable another OUTPUT_NAME")
    endif()
  endforeach()
  if(DEFINED arg_FILES AND output IN_LIST files)
    _korvel_onefile_fail(${name} "the output '${output}' is a file that FILES names; "
                                 "give the packed executable another OUTPUT_NAME")
  endif()
  if(DEFINED arg_DIRECTORY)
    cmake_path(IS_PREFIX directory "${output}" NORMALIZE output_in_directory)
    if(output_in_directory)
      _korvel_onefile_fail(${name} "the output '${output}' is inside DIRECTORY '${directory}', whose files are packed; "
                                   "give the packed executable another OUTPUT_NAME")
    endif()
  endif()

  set(pack_options)
  foreach(option IN LISTS flags)
    if(arg_${option})
      string(TOLOWER "--${option}" switch)
      string(REPLACE "_" "-" switch "${switch}")
      list(APPEND pack_options ${switch})
    endif()
  endforeach()
  foreach(option ICON SPLASH)
    if(DEFINED arg_${option})
      _korvel_onefile_absolute(image "${arg_${option}}" "${CMAKE_CURRENT_SOURCE_DIR}")
      if(NOT EXISTS "${image}")
        _korvel_onefile_fail(${name} "${option} '${image}' does not exist")
      endif()
      string(TOLOWER "--${option}" switch)
      list(APPEND inputs ${image})
      list(APPEND pack_options ${switch}=${image})
    endif()
  endforeach()
  foreach(option IN LISTS texts numbers)
    if(DEFINED arg_${option})
      string(TOLOWER "--${option}" switch)
      string(REPLACE "_" "-" switch "${switch}")
      list(APPEND pack_options "${switch}=${arg_${option}}")
    endif()
  endforeach()
  foreach(pattern IN LISTS arg_EXCLUDE)
    list(APPEND pack_options "--exclude=${pattern}")
  endforeach()
  set(search_folders)
  foreach(folder IN LISTS arg_DLL_SEARCH)
    _korvel_onefile_absolute(folder "${folder}" "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT IS_DIRECTORY "${folder}")
      _korvel_onefile_fail(${name} "DLL_SEARCH '${folder}' is not a folder")
    endif()
    list(APPEND search_folders ${folder})
  endforeach()
  # STRIP: korvel-pack takes the compiler's runtime DLLs from stripped copies made for this
  # target, which are searched before the compiler's own folders.
  set(stripped_runtime_dlls)
  if(arg_STRIP)
    set(stripped_folder ${CMAKE_CURRENT_BINARY_DIR}/${name}_stripped_runtime)
    _korvel_onefile_runtime_dlls(runtime_dlls)
    foreach(dll IN LISTS runtime_dlls)
      cmake_path(GET dll FILENAME dll_name)
      add_custom_command(
        OUTPUT ${stripped_folder}/${dll_name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${stripped_folder}
        COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped_folder}/${dll_name} ${dll}
        DEPENDS ${dll}
        COMMENT "Stripping ${dll_name} for ${name}"
        VERBATIM)
      list(APPEND stripped_runtime_dlls ${stripped_folder}/${dll_name})
    endforeach()
    if(stripped_runtime_dlls)
      list(APPEND search_folders ${stripped_folder})
    endif()
  endif()
  _korvel_onefile_runtime_folders(runtime_folders)
  _korvel_onefile_imported_folders(imported_folders "${linked_targets}")
  list(APPEND search_folders ${runtime_folders} ${imported_folders})
  list(REMOVE_DUPLICATES search_folders)
  foreach(folder IN LISTS search_folders)
    list(APPEND pack_options "--dll-search=${folder}")
  endforeach()
  foreach(dll IN LISTS arg_ASSUME_SYSTEM)
    list(APPEND pack_options "--assume-system=${dll}")
  endforeach()
  foreach(text IN LISTS arg_MAIN_ARGUMENTS)
    list(APPEND pack_options "--main-argument=${text}")
  endforeach()
  foreach(variable IN LISTS arg_ENVIRONMENT)
    list(APPEND pack_options "--environment=${variable}")
  endforeach()

  set(input_list ${CMAKE_CURRENT_BINARY_DIR}/${name}_inputs.txt)
  list(JOIN input_names "\n" input_text)
  set(written_text)
  if(EXISTS ${input_list})
    file(READ ${input_list} written_text)
  endif()
  if(NOT written_text STREQUAL input_text)
    file(WRITE ${input_list} "${input_text}")
  endif()

  # The DLLs that a built main program links; an imported one (a prebuilt DLL or executable)
  # has no link step here, so the DLLs it needs come with FILES.
  get_target_property(main_imported ${main} IMPORTED)
  set(runtime_dlls $<TARGET_RUNTIME_DLLS:${main}>)
  if(main_imported)
    set(runtime_dlls)
  endif()

  set(strip_commands)
  if(arg_STRIP)
    # The script lies beside this file, in the source tree and in the installed package alike.
    set(strip_script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KorvelOnefileStrip.cmake)
    list(APPEND strip_commands COMMAND ${CMAKE_COMMAND} -P ${strip_script} ${CMAKE_STRIP}
                                       ${application} $<TARGET_FILE:${main}> ${runtime_dlls})
  endif()

  get_target_property(templates KorvelOnefile::korvel-pack KORVEL_ONEFILE_TEMPLATES)
  get_target_property(tool_targets KorvelOnefile::korvel-pack KORVEL_ONEFILE_BUILD_TARGETS)
  if(NOT tool_targets)
    set(tool_targets)
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${application}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${application}
    ${stage_commands}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${main}> ${runtime_dlls} ${application}/
    ${strip_commands}
    COMMAND $<TARGET_FILE:KorvelOnefile::korvel-pack> --input ${application} --main $<TARGET_FILE_NAME:${main}>
            --output ${output} ${pack_options}
    DEPENDS ${main} ${runtime_dlls} ${stripped_runtime_dlls} ${inputs} ${input_list}
            $<TARGET_FILE:KorvelOnefile::korvel-pack> ${templates} ${tool_targets}
    COMMENT "Packing ${name} into ${output}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
  set_target_properties(${name} PROPERTIES
    KORVEL_ONEFILE_EXECUTABLE ${output}
    KORVEL_ONEFILE_APPLICATION_FOLDER ${application})

  if(NOT main_imported AND main_option STREQUAL "MAIN_LIBRARY")
    get_target_property(header_folder KorvelOnefile::run_code INTERFACE_INCLUDE_DIRECTORIES)
    target_include_directories(${main} PRIVATE ${header_folder})
  endif()
endfunction()
