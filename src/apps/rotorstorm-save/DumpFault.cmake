# dump of a file it cannot show says which file and why, and exits 3 (no crash, no abort).
execute_process(COMMAND ${TOOL} dump ${FILE} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 3 OR NOT err MATCHES "^[^\n]*reference_chain: [^\n]*deeper")
  message(FATAL_ERROR "FILE: message and exit 3 expected, got ${rc}: ${err}")
endif()
