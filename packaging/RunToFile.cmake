# cmake -DRUN=<program;args...> -DOUTPUT=<file> -P RunToFile.cmake
#
# Runs RUN (a program and its arguments) without a shell and writes its standard output to
# OUTPUT; fails the build step, leaving no OUTPUT behind, when the program fails.
if(NOT RUN OR NOT OUTPUT)
  message(FATAL_ERROR "RunToFile.cmake needs RUN and OUTPUT")
endif()
execute_process(COMMAND ${RUN}
  OUTPUT_FILE "${OUTPUT}.part"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "${RUN} failed (${result}): ${errors}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
