# Sanitizer and fuzzing builds (clang).
#
#   FRAMESIG_SANITIZE  the -fsanitize= list every target is compiled and linked
#                      with, e.g. "address,undefined" or "thread"; empty for
#                      the release build.
#
# A sanitizer build is not the release library: its shared object imports the
# sanitizer runtime from the executable that loads it, so it is linked without
# --no-undefined and the checks of the release library's dynamic symbols and
# dependencies (FRAMESIG_LIBRARY_CHECKS) are turned off by the presets.
set(FRAMESIG_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")
option(FRAMESIG_LIBRARY_CHECKS "Test the release library's exports and footprint" ON)

if(FRAMESIG_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FRAMESIG_SANITIZE needs clang (have ${CMAKE_CXX_COMPILER_ID})")
  endif()
  # Every finding stops the program, so a test or a fuzz run cannot pass over one.
  add_compile_options(-fsanitize=${FRAMESIG_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${FRAMESIG_SANITIZE})
  message(STATUS "framesig: sanitizers ${FRAMESIG_SANITIZE}")
endif()
