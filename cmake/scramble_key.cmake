# Stored frames can be read back only by a build with the same key.
set(FPDCALIB_SCRAMBLE_KEY "fpdcalib.series-frames.v1.Qm7tZ2xK9pLw4RbN8cVh3YdJ6sG"
    CACHE STRING "Key of the scrambled series frames: 53 printable ASCII characters")

# Sets <out> to the key as a list of character codes for a C++ initialiser. In that form no
# character needs quoting, for CMake, for the shell or for the compiler.
function(fpdcalib_scramble_key_codes out)
  string(HEX "${FPDCALIB_SCRAMBLE_KEY}" hex)
  string(LENGTH "${hex}" digits)
  if(NOT digits EQUAL 106 OR NOT hex MATCHES "^([2-6][0-9a-f]|7[0-9a-e])+$")
    message(FATAL_ERROR "FPDCALIB_SCRAMBLE_KEY must be 53 printable ASCII characters")
  endif()
  string(REGEX REPLACE "(..)" "0x\\1," codes "${hex}")
  set(${out} "${codes}" PARENT_SCOPE)
endfunction()
