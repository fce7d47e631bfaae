# cmake [-DFPDCALIB_SCRAMBLE_KEY=<key>] -P scramble_key_check.cmake: fails as the build does when it
# would refuse the key.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/scramble_key.cmake)
fpdcalib_scramble_key_codes(codes)
