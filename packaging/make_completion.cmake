# Writes the bash completion of velkor-batch from its own table of commands and options
# (velkor-batch --completion-table), so that a new command or option is completed
# without a change here.
#   cmake -DPROGRAM=velkor-batch -DTEMPLATE=velkor-batch.bash.in -DOUTPUT=velkor-batch
#         -P make_completion.cmake
execute_process(COMMAND ${PROGRAM} --completion-table OUTPUT_VARIABLE table
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --completion-table failed: ${status}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(COMMANDS "")
set(OPTIONS "")
set(TAKES "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REPLACE " " ";" words "${line}")
  list(POP_FRONT words kind name)
  if(kind STREQUAL "command")
    list(APPEND COMMANDS ${name})
  else()
    list(APPEND OPTIONS ${name})
  endif()
  if(words)
    list(JOIN words " " values)
    string(APPEND TAKES "    ${name}) echo \"${values}\" ;;\n")
  endif()
endforeach()
list(JOIN COMMANDS " " COMMANDS)
list(JOIN OPTIONS " " OPTIONS)
string(REGEX REPLACE "\n$" "" TAKES "${TAKES}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
