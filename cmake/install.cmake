# Installs the public headers, the archives and two packages that find them: the CMake package
# (find_package(flatland CONFIG)) and pkg-config files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FLATLAND_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/flatland)

# The harness side needs no glm; the 2D library does. Two export sets let a project that only
# wants the checks and the harness find the package without glm installed.
install(TARGETS flatland_checks flatland_harness flatland_harness_main flatland_oom_abort
    EXPORT flatlandHarnessTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/flatland
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS flatland
    EXPORT flatlandLibraryTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT flatlandHarnessTargets NAMESPACE flatland:: DESTINATION ${FLATLAND_CMAKE_DIR})
install(EXPORT flatlandLibraryTargets NAMESPACE flatland:: DESTINATION ${FLATLAND_CMAKE_DIR})

configure_package_config_file(cmake/flatlandConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/flatlandConfig.cmake
    INSTALL_DESTINATION ${FLATLAND_CMAKE_DIR})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/flatlandConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
# The test discovery module and the scripts it runs sit side by side: the module finds them
# beside itself, in the source tree as in a prefix.
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/flatlandConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/flatlandConfigVersion.cmake
    cmake/flatlandLibdw.cmake
    cmake/flatlandDiscoverTests.cmake
    cmake/flatlandAddTests.cmake
    cmake/flatlandBracketArgument.cmake
    DESTINATION ${FLATLAND_CMAKE_DIR})

# pkg-config: flatland (library and harness), flatland-harness (checks and harness, no glm),
# flatland-harness-main (the harness with a main() that runs every registered test).
# The archives are static, so their own dependencies go into Libs and Requires, not .private.
# The prefix is taken from where the file lies, since `cmake --install --prefix` may choose
# another prefix than the one configured.
file(RELATIVE_PATH FLATLAND_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" FLATLAND_PC_TO_PREFIX "${FLATLAND_PC_TO_PREFIX}")
foreach(pc flatland flatland-harness flatland-harness-main)
    configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
