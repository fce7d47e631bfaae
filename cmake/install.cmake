# The library, its headers, and the package for find_package(fpdcalib). The headers need only the
# standard library, so the package has no dependencies to look for.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/fpdcalib)

install(TARGETS fpdcalib EXPORT fpdcalibConfig INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/fpdcalib TYPE INCLUDE)
install(EXPORT fpdcalibConfig NAMESPACE fpdcalib:: DESTINATION ${package_dir})

write_basic_package_version_file(fpdcalibConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fpdcalibConfigVersion.cmake DESTINATION ${package_dir})
