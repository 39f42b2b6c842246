# Provides GTest::gtest, GTest::gtest_main, GTest::gmock and GTest::gmock_main
# for the machine the tests run on.
#
# A native build uses the installed GoogleTest (Debian's libgtest-dev and
# libgmock-dev). A cross build has no GoogleTest for its target, so it builds
# one from the source that Debian's googletest package ships; a native build
# without libgtest-dev falls back to that source too.
include_guard(GLOBAL)

option(FRAMESIG_GTEST_FROM_SOURCE "Build GoogleTest from its source tree" ${CMAKE_CROSSCOMPILING})
set(FRAMESIG_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest source tree (Debian: package googletest)")

if(NOT FRAMESIG_GTEST_FROM_SOURCE)
  find_package(GTest QUIET)
endif()

if(NOT GTest_FOUND)
  if(NOT EXISTS ${FRAMESIG_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR
            "GoogleTest not found: install libgtest-dev and libgmock-dev, or the googletest "
            "source package for a cross build (or set FRAMESIG_GTEST_SOURCE_DIR)")
  endif()
  message(STATUS "framesig: GoogleTest built from ${FRAMESIG_GTEST_SOURCE_DIR}")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${FRAMESIG_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own CMake defines the GTest:: aliases; older trees do not.
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endif()
