# The files a client's build finds the installed library with: the CMake
# package (find_package(framesig), imported target framesig::framesig) and
# framesig.pc for pkg-config, all in component "dev".
#
# Both locate the install tree from their own directory rather than naming the
# prefix, so an install tree can be moved, or unpacked under another prefix.
include(CMakePackageConfigHelpers)

set(FRAMESIG_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/framesig)
install(EXPORT framesigTargets NAMESPACE framesig:: DESTINATION ${FRAMESIG_CMAKE_DIR}
        COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/framesigConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/framesigConfig.cmake
                              INSTALL_DESTINATION ${FRAMESIG_CMAKE_DIR})
# The C ABI only grows within a major version (the SONAME carries the major).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/framesigConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/framesigConfig.cmake
              ${PROJECT_BINARY_DIR}/framesigConfigVersion.cmake
        DESTINATION ${FRAMESIG_CMAKE_DIR} COMPONENT dev)

set(FRAMESIG_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
  message(FATAL_ERROR "framesig: CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR must be "
                      "relative to the prefix, so that an install tree can be moved")
endif()
# pkg-config sets ${pcfiledir} to the .pc file's directory.
file(RELATIVE_PATH FRAMESIG_PKGCONFIG_TO_PREFIX /${FRAMESIG_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" FRAMESIG_PKGCONFIG_TO_PREFIX ${FRAMESIG_PKGCONFIG_TO_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/framesig.pc.in ${PROJECT_BINARY_DIR}/framesig.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/framesig.pc DESTINATION ${FRAMESIG_PKGCONFIG_DIR}
        COMPONENT dev)
