# Reads the project's version from include/framesig.h, before project().
#
# The version lives in the one public header rather than in a generated one,
# so that a build straight from the source tree (Android.bp) and every client
# see the same numbers as CMake, the packages and the command. Sets
# FRAMESIG_HEADER_VERSION ("MAJOR.MINOR.PATCH").
set(_framesig_header ${CMAKE_CURRENT_LIST_DIR}/../include/framesig.h)
file(STRINGS ${_framesig_header} _framesig_version_lines
     REGEX "^#define FRAMESIG_VERSION_(MAJOR|MINOR|PATCH|STRING) ")

set(_framesig_version_parts)
foreach(part MAJOR MINOR PATCH)
  if(NOT _framesig_version_lines MATCHES "#define FRAMESIG_VERSION_${part} ([0-9]+)")
    message(FATAL_ERROR "include/framesig.h: no numeric FRAMESIG_VERSION_${part}")
  endif()
  list(APPEND _framesig_version_parts ${CMAKE_MATCH_1})
endforeach()
list(JOIN _framesig_version_parts "." FRAMESIG_HEADER_VERSION)

# The string is written out by hand next to the numbers; a release that bumps
# one and not the other must not build.
if(NOT _framesig_version_lines MATCHES "#define FRAMESIG_VERSION_STRING \"([^\"]*)\"")
  message(FATAL_ERROR "include/framesig.h: no FRAMESIG_VERSION_STRING")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL FRAMESIG_HEADER_VERSION)
  message(FATAL_ERROR "include/framesig.h: FRAMESIG_VERSION_STRING \"${CMAKE_MATCH_1}\" "
                      "is not MAJOR.MINOR.PATCH (${FRAMESIG_HEADER_VERSION})")
endif()

# A changed version in the header reconfigures the build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_framesig_header})
