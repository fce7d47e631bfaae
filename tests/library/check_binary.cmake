# Checks that LIBRARY exports the two functions and nothing else, and that as a DLL it needs only
# libraries that every Windows has.

# Sets <out> to the first group of every match of <pattern> in <text>.
function(collect out pattern text)
  string(REGEX MATCHALL "${pattern}" matches "${text}")
  list(TRANSFORM matches REPLACE "${pattern}" "\\1")
  set(${out} ${matches} PARENT_SCOPE)
endfunction()

if(LIBRARY MATCHES "\\.dll$")
  execute_process(COMMAND ${OBJDUMP} --private-headers ${LIBRARY} OUTPUT_VARIABLE headers
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "Name Pointer\\] Table(\n\t[^\n]+)+" name_table "${headers}")
  collect(exports "\t\\[[^\n]* ([^ \n]+)" "${name_table}")

  string(TOLOWER "${headers}" headers)
  collect(imports "dll name: ([^\n]+)" "${headers}")
  list(SORT imports)
  if(NOT imports STREQUAL "bcrypt.dll;kernel32.dll;msvcrt.dll")
    message(SEND_ERROR "${LIBRARY} needs ${imports}")
  endif()
else()
  execute_process(COMMAND ${NM} --dynamic --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
                  COMMAND_ERROR_IS_FATAL ANY)
  collect(exports "([^ \n]+)\n" "${symbols}")
endif()

if(NOT exports STREQUAL "CreateFpdCalibrationObj;DestroyFpdCalibrationObj")
  message(SEND_ERROR "${LIBRARY} exports ${exports}")
endif()
