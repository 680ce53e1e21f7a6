# dump FIXTURE -> a.json; write it -> out; dump out -> b.json; write b.json -> out2; dump ->
# c.json. Every dump must equal the first: the tool's JSON survives write and dump unchanged.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${TOOL} dump ${FIXTURE} OUTPUT_FILE ${WORK}/a.json RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dump ${FIXTURE} failed: ${rc}")
endif()
execute_process(COMMAND ${TOOL} write auto ${WORK}/a.json ${WORK}/out RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "write failed: ${rc}: ${err}")
endif()
execute_process(COMMAND ${TOOL} dump ${WORK}/out OUTPUT_FILE ${WORK}/b.json RESULT_VARIABLE rc)
execute_process(COMMAND ${TOOL} write auto ${WORK}/b.json ${WORK}/out2 RESULT_VARIABLE rc2)
execute_process(COMMAND ${TOOL} dump ${WORK}/out2 OUTPUT_FILE ${WORK}/c.json RESULT_VARIABLE rc3)
if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT rc3 EQUAL 0)
  message(FATAL_ERROR "second round failed")
endif()
# The game's own files come back byte for byte, so every reader takes what write makes.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FIXTURE} ${WORK}/out
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "dump then write changed the bytes: ${FIXTURE} vs ${WORK}/out")
endif()
foreach(later b c)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a.json ${WORK}/${later}.json
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "write then dump changed the JSON: ${WORK}/a.json vs ${WORK}/${later}.json")
  endif()
endforeach()
