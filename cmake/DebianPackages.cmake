# Debian packages, one per install component:
#
#   component   package                 contents
#   library     libframesig             libframesig.so.<major> (the shared library)
#   dev         libframesig-dev         framesig.h, libframesig.so, CMake and pkg-config files
#   command     framesig                the framesig command
#   gstreamer   gstreamer1.0-framesig   the GStreamer element
#   python      python3-framesig        the Python module
#
# A package exists once its component has install rules, so the table can
# name components that are still being written. Dependencies on other
# packages come from dpkg-shlibdeps; those between these packages from the
# component dependencies below.
#
#   cmake --workflow --preset package      # build/package/*.deb
#
# Packages are made only when the library links Debian's android-liblog: a
# package must not carry the stand-in log library, and nothing else could
# provide it on the machine the package is installed on.
set(CPACK_PACKAGE_NAME framesig)
set(CPACK_PACKAGE_VENDOR framesig)
set(CPACK_PACKAGE_CONTACT "framesig developers <framesig@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "frame-by-frame verification of a hardware video decoder's output")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps reads the SONAMEs a binary needs from the libraries
# themselves: this project's library is found where src/ builds it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(_framesig_package_library libframesig)
set(_framesig_package_dev libframesig-dev)
set(_framesig_package_command framesig)
set(_framesig_package_gstreamer gstreamer1.0-framesig)
set(_framesig_package_python python3-framesig)

set(_framesig_section_library libs)
set(_framesig_section_dev libdevel)
set(_framesig_section_command video)
set(_framesig_section_gstreamer video)
set(_framesig_section_python python)

set(_framesig_summary_library "${CPACK_PACKAGE_DESCRIPTION_SUMMARY} (shared library)")
set(_framesig_summary_dev "${CPACK_PACKAGE_DESCRIPTION_SUMMARY} (development files)")
set(_framesig_summary_command "${CPACK_PACKAGE_DESCRIPTION_SUMMARY} (command)")
set(_framesig_summary_gstreamer "${CPACK_PACKAGE_DESCRIPTION_SUMMARY} (GStreamer element)")
set(_framesig_summary_python "${CPACK_PACKAGE_DESCRIPTION_SUMMARY} (Python module)")

# The components with install rules, in the order of the table.
get_cmake_property(_framesig_installed COMPONENTS)
set(CPACK_COMPONENTS_ALL)
foreach(component library dev command gstreamer python)
  if(component IN_LIST _framesig_installed)
    list(APPEND CPACK_COMPONENTS_ALL ${component})
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${_framesig_package_${component}})
    set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${_framesig_section_${component}})
    set(CPACK_COMPONENT_${upper}_DESCRIPTION ${_framesig_summary_${component}})
    if(NOT component STREQUAL "library")
      set(CPACK_COMPONENT_${upper}_DEPENDS library)
    endif()
  endif()
endforeach()
# dpkg-shlibdeps sees no interpreter in an extension module; the module is
# built for one Python version, which its file name suffix carries
# (.cpython-311-<arch>.so).
if(python IN_LIST CPACK_COMPONENTS_ALL)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS python3)
  if(TARGET framesig_python)
    get_target_property(_framesig_python_suffix framesig_python SUFFIX)
    if(_framesig_python_suffix MATCHES "^\\.cpython-3([0-9]+)-")
      math(EXPR _framesig_python_next "${CMAKE_MATCH_1} + 1")
      set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
          "python3 (>= 3.${CMAKE_MATCH_1}), python3 (<< 3.${_framesig_python_next})")
    endif()
  endif()
endif()

if(FRAMESIG_LOG_KIND STREQUAL "system" AND NOT CMAKE_CROSSCOMPILING)
  include(CPack)
else()
  message(STATUS "framesig: no Debian packages (they need a native build linking android-liblog)")
endif()
