# A short fuzz run for ctest: PROGRAM with ARGUMENTS on CORPORA, whose new inputs go to a fresh
# WORK/corpus and whose findings to WORK/; fails when the fuzzer found anything.
#   cmake -DPROGRAM=... -DWORK=... -DARGUMENTS=a;b -DCORPORA=x;y -P smoke_run.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
set(existing)
foreach(folder ${CORPORA})
  if(IS_DIRECTORY ${folder})
    list(APPEND existing ${folder})
  endif()
endforeach()
execute_process(COMMAND ${PROGRAM} ${ARGUMENTS} -artifact_prefix=${WORK}/ ${WORK}/corpus ${existing}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} found a fault (exit code ${result}); the input is in ${WORK}")
endif()
