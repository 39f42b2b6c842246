# The warning flags, as interface targets that every target links PRIVATE:
#   framesig_warnings       every target of the project
#   framesig_library_flags  libframesig's objects (and its header check)
#
# Warnings are errors where FRAMESIG_WERROR is on: the presets and CI turn it
# on; a plain configure (another compiler, a packager's own flags) leaves it
# off, so that a new warning does not stop a build we do not run.
option(FRAMESIG_WERROR "Treat compiler warnings as errors" OFF)

add_library(framesig_warnings INTERFACE)
target_compile_options(framesig_warnings INTERFACE -Wall -Wextra -Wshadow
                                                   $<$<BOOL:${FRAMESIG_WERROR}>:-Werror>)

# The library itself: no exceptions, no RTTI, nothing exported by default and
# nothing that would need the C++ runtime library at run time.
add_library(framesig_library_flags INTERFACE)
target_link_libraries(framesig_library_flags INTERFACE framesig_warnings)
target_compile_options(framesig_library_flags INTERFACE
                       -Wpedantic
                       $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
                       $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
                       $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>
                       $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>
                       -fvisibility=hidden)
