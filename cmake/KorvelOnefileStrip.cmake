# The STRIP step of korvel_add_onefile's pack command: the staged copies of the main program and
# of the DLLs it links lose their debug sections and symbol table; the originals stay as they are.
#   cmake -P KorvelOnefileStrip.cmake <strip> <staged folder> <original file>...
set(strip "${CMAKE_ARGV3}")
set(folder "${CMAKE_ARGV4}")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 5 ${last})
  cmake_path(GET CMAKE_ARGV${index} FILENAME staged)
  execute_process(COMMAND "${strip}" --strip-unneeded "${folder}/${staged}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "korvel_add_onefile: '${strip}' could not strip '${folder}/${staged}'")
  endif()
endforeach()
