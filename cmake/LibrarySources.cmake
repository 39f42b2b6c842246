# framesig_write_library_sources(<target> <file>)
#
# Writes the source files compiled into <target> to <file> when the build
# system is generated: the target's own sources and those of every object
# library it takes objects from ($<TARGET_OBJECTS:...>), with generator
# expressions evaluated for this build. Each library contributes two lines,
#   dir <the library's source directory>
#   src <its SOURCES, a ;-list, relative to that directory or absolute>
# and tests/library/check_android_bp.cmake compares them with Android.bp.
#
# The call is deferred to the end of the top-level directory so that sources
# added anywhere after the call are included.
include_guard(GLOBAL)

function(framesig_write_library_sources target file)
  # A deferred call expands its arguments when it runs, so the values are
  # written into the call here.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] \
      CALL _framesig_write_library_sources [[${target}]] [[${file}]])")
endfunction()

# The target and, recursively, every target whose objects it links.
function(_framesig_object_sources_of target out)
  set(found ${target})
  get_target_property(sources ${target} SOURCES)
  string(REGEX MATCHALL "\\$<TARGET_OBJECTS:[^>]+>" references "${sources}")
  foreach(reference IN LISTS references)
    string(REGEX REPLACE "^\\$<TARGET_OBJECTS:([^>]+)>$" "\\1" objects ${reference})
    _framesig_object_sources_of(${objects} nested)
    list(APPEND found ${nested})
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_framesig_write_library_sources target file)
  _framesig_object_sources_of(${target} libraries)
  set(content "")
  foreach(library IN LISTS libraries)
    get_target_property(dir ${library} SOURCE_DIR)
    string(APPEND content "dir ${dir}\nsrc $<TARGET_PROPERTY:${library},SOURCES>\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
endfunction()
