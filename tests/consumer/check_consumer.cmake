# Builds and runs tests/consumer against an installed framesig.
#
#   cmake -DMODE=install -DBUILD_DIR=<build tree> -DPREFIX=<dir> -P check_consumer.cmake
#       installs the library, header and command into PREFIX. It installs into
#       a staging directory first and then moves it, so that the installed
#       files are only usable if nothing in them names the prefix.
#   cmake -DMODE=find_package|pkg_config -DWORK_DIR=<dir> -DVERSION=<x.y.z>
#         [-DPREFIX=<dir> -DLIBDIR=<lib dir under PREFIX>] [-DGENERATOR=...]
#         [-DC_COMPILER=...] -P check_consumer.cmake
#       builds the consumer in WORK_DIR with CMake's find_package, or with the
#       C compiler and the flags pkg-config gives, and runs it. Without PREFIX
#       the consumer finds framesig where the system's own search paths lead
#       (an install from the Debian packages).
#   cmake -DMODE=command -DPREFIX=<dir> -DVERSION=<x.y.z> -P check_consumer.cmake
#       runs PREFIX/bin/framesig --version.
cmake_minimum_required(VERSION 3.20)

set(CONSUMER_DIR ${CMAKE_CURRENT_LIST_DIR})
if(NOT C_COMPILER)
  set(C_COMPILER cc)
endif()

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${ARGN}\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_version what output)
  string(STRIP "${output}" output)
  if(NOT output STREQUAL "framesig ${VERSION}")
    message(FATAL_ERROR "${what} printed \"${output}\", expected \"framesig ${VERSION}\"")
  endif()
  message(STATUS "${what}: ${output}")
endfunction()

if(MODE STREQUAL "install")
  set(stage ${PREFIX}.stage)
  file(REMOVE_RECURSE ${stage} ${PREFIX})
  # The components a library user installs; the stand-in log library exists
  # only in builds without Debian's android-liblog.
  foreach(component library dev command standin-log)
    run_checked("install of ${component}" ${CMAKE_COMMAND} --install ${BUILD_DIR}
                --prefix ${stage} --component ${component})
  endforeach()
  file(RENAME ${stage} ${PREFIX})

elseif(MODE STREQUAL "command")
  run_checked("framesig --version" ${PREFIX}/bin/framesig --version)
  expect_version("installed framesig --version" "${run_output}")

elseif(MODE STREQUAL "find_package")
  file(REMOVE_RECURSE ${WORK_DIR})
  set(configure_args -S ${CONSUMER_DIR} -B ${WORK_DIR} -DCMAKE_C_COMPILER=${C_COMPILER}
                     -DFRAMESIG_EXPECTED_VERSION=${VERSION})
  if(GENERATOR)
    list(APPEND configure_args -G ${GENERATOR})
  endif()
  if(PREFIX)
    # Only this prefix: a framesig installed elsewhere must not be found.
    list(APPEND configure_args -DCMAKE_PREFIX_PATH=${PREFIX}
                               -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
                               -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
                               -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF)
  endif()
  run_checked("configure with find_package" ${CMAKE_COMMAND} ${configure_args})
  run_checked("build with find_package" ${CMAKE_COMMAND} --build ${WORK_DIR})
  run_checked("consumer built with find_package" ${WORK_DIR}/consumer)
  expect_version("consumer built with find_package" "${run_output}")

elseif(MODE STREQUAL "pkg_config")
  find_program(PKG_CONFIG NAMES pkg-config pkgconf)
  if(NOT PKG_CONFIG)
    # CTest sees this line and reports the test as skipped.
    message("SKIPPED: pkg-config is not installed")
    return()
  endif()
  if(PREFIX)
    # Only this prefix's .pc files.
    set(ENV{PKG_CONFIG_LIBDIR} ${PREFIX}/${LIBDIR}/pkgconfig)
    unset(ENV{PKG_CONFIG_PATH})
  endif()
  run_checked("pkg-config --modversion" ${PKG_CONFIG} --modversion framesig)
  expect_version("pkg-config --modversion" "framesig ${run_output}")
  run_checked("pkg-config --cflags" ${PKG_CONFIG} --cflags framesig)
  separate_arguments(cflags UNIX_COMMAND "${run_output}")
  run_checked("pkg-config --libs" ${PKG_CONFIG} --libs framesig)
  separate_arguments(libs UNIX_COMMAND "${run_output}")
  run_checked("pkg-config --variable=libdir" ${PKG_CONFIG} --variable=libdir framesig)
  string(STRIP "${run_output}" libdir)

  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  # As a Makefile would: the flags pkg-config gives, and a run-time path to
  # the library for a prefix the dynamic loader does not search.
  run_checked("build with pkg-config" ${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror
              ${cflags} ${CONSUMER_DIR}/consumer.c -o ${WORK_DIR}/consumer ${libs}
              -Wl,-rpath,${libdir})
  run_checked("consumer built with pkg-config" ${WORK_DIR}/consumer)
  expect_version("consumer built with pkg-config" "${run_output}")

else()
  message(FATAL_ERROR "MODE must be install, command, find_package or pkg_config")
endif()
