find_package(Threads REQUIRED)
find_package(Boost 1.74 CONFIG REQUIRED COMPONENTS thread filesystem)

find_path(FFTW_INCLUDE_DIR fftw3.h REQUIRED)
find_library(FFTW_DOUBLE_LIBRARY fftw3 REQUIRED)
find_library(FFTW_FLOAT_LIBRARY fftw3f REQUIRED)
add_library(FFTW::FFTW INTERFACE IMPORTED)
target_include_directories(FFTW::FFTW INTERFACE ${FFTW_INCLUDE_DIR})
target_link_libraries(FFTW::FFTW INTERFACE ${FFTW_DOUBLE_LIBRARY} ${FFTW_FLOAT_LIBRARY})
