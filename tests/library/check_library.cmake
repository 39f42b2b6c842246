# Inspects the built libframesig.so with readelf.
#   cmake -DLIBRARY=... -DREADELF=... -DCHECK=exports|footprint -P check_library.cmake
#
# exports:   the dynamic symbol table defines exactly the documented names.
# footprint: no allocator or C++ runtime symbol is imported, and the only
#            NEEDED entries are libc and the log library.
cmake_minimum_required(VERSION 3.20)

set(EXPECTED_EXPORTS
    CRCMetaInterlaceType
    VideoCRCCheckerCheckCRCofYUVframe
    VideoCRCCheckerConfigure
    VideoCRCCheckerDestroy
    VideoCRCCheckerGetPendingCRCCount
    VideoCRCCheckerGetPendingMISRCount
    VideoCRCCheckerGetPrevCRC
    VideoCRCCheckerGetPrevMISR
    VideoCRCCheckerInit
    VideoCRCCheckerSetCRCCheckMode
    VideoCRCCheckerSetLogMask
    VideoCRCCheckerSkipFrameCRCCheck
    VideoCRCCheckerSkipFrameMISRCheck
    VideoCRCCheckerTotalCRCCount
    VideoCRCCheckerTotalMISRCount
    VideoCRCGetCRCFileInfo)

execute_process(COMMAND ${READELF} --dyn-syms --wide ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()

set(defined)
set(imported)
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  # Num: Value Size Type Bind Vis Ndx Name
  if(line MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +([A-Z_]+) +([A-Z_]+) +([A-Z_]+) +([A-Z0-9_]+) +([^ @]+)")
    set(type ${CMAKE_MATCH_1})
    set(bind ${CMAKE_MATCH_2})
    set(ndx ${CMAKE_MATCH_4})
    set(name ${CMAKE_MATCH_5})
    if(ndx STREQUAL "UND")
      list(APPEND imported ${name})
    elseif(NOT bind STREQUAL "LOCAL" AND NOT type STREQUAL "SECTION")
      list(APPEND defined ${name})
    endif()
  endif()
endforeach()

if(CHECK STREQUAL "exports")
  list(SORT defined)
  list(REMOVE_DUPLICATES defined)
  list(SORT EXPECTED_EXPORTS)
  set(missing ${EXPECTED_EXPORTS})
  list(REMOVE_ITEM missing ${defined})
  set(extra ${defined})
  list(REMOVE_ITEM extra ${EXPECTED_EXPORTS})
  if(missing OR extra)
    message(FATAL_ERROR "exports differ\n  missing: ${missing}\n  extra: ${extra}")
  endif()
  message(STATUS "exports: the ${CMAKE_MATCH_COUNT} documented names, nothing more")
elseif(CHECK STREQUAL "footprint")
  set(forbidden)
  foreach(name IN LISTS imported)
    if(name MATCHES "^(malloc|calloc|realloc|free|aligned_alloc|posix_memalign|memalign)$"
       OR name MATCHES "^_Zn[wa]" OR name MATCHES "^_Zd[la]"
       # __cxa_finalize and __cxa_atexit are glibc's, used by every shared object.
       OR (name MATCHES "^__cxa_" AND NOT name MATCHES "^__cxa_(finalize|atexit)$")
       OR name MATCHES "^__gxx_" OR name MATCHES "^_ZSt" OR name MATCHES "^_ZNSt")
      list(APPEND forbidden ${name})
    endif()
  endforeach()
  if(forbidden)
    message(FATAL_ERROR "imports allocator or C++ runtime symbols: ${forbidden}")
  endif()

  execute_process(COMMAND ${READELF} --dynamic --wide ${LIBRARY} OUTPUT_VARIABLE dynamic)
  string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" lib "${entry}")
    if(NOT lib MATCHES "^libc\\.so" AND NOT lib MATCHES "^liblog\\.so")
      message(FATAL_ERROR "unexpected NEEDED entry ${lib} (only libc and liblog are allowed)")
    endif()
  endforeach()
  if(NOT needed)
    message(FATAL_ERROR "no NEEDED entries found in ${LIBRARY}")
  endif()
  message(STATUS "footprint: NEEDED ${needed}; no allocator or C++ runtime import")
else()
  message(FATAL_ERROR "CHECK must be exports or footprint")
endif()
