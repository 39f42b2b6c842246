# Flags shared by every target: warnings are errors everywhere.
set(FRAMESIG_WARNINGS -Wall -Wextra -Wshadow -Werror)

# The library itself: no exceptions, no RTTI, nothing exported by default and
# nothing that would need the C++ runtime library at run time.
set(FRAMESIG_LIBRARY_FLAGS
    ${FRAMESIG_WARNINGS}
    -Wpedantic
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
    $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
    $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>
    $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>
    -fvisibility=hidden)
