# Provides the target framesig_log: the Android log library the library links.
#
#  - Android (NDK or platform build): the system library "log".
#  - Linux with Debian's android-liblog-dev for the target architecture: that
#    real library, from the multiarch android/ folder.
#  - Anywhere else: a small stand-in of our own (src/liblog), so that
#    libframesig.so links the same way on every machine.
if(ANDROID)
  add_library(framesig_log INTERFACE)
  target_link_libraries(framesig_log INTERFACE log)
  set(FRAMESIG_LOG_KIND "android")
  return()
endif()

# Debian installs liblog under /usr/lib/<multiarch>/android, for a foreign
# architecture too (multiarch, e.g. android-liblog-dev:arm64), so a cross
# build looks in the host's multiarch folder as well as in its sysroots.
set(_framesig_liblog_dirs)
if(CMAKE_LIBRARY_ARCHITECTURE)
  foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
    list(APPEND _framesig_liblog_dirs ${root}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android)
  endforeach()
  list(APPEND _framesig_liblog_dirs /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android)
endif()
find_library(FRAMESIG_SYSTEM_LIBLOG NAMES log PATHS ${_framesig_liblog_dirs}
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
option(FRAMESIG_USE_SYSTEM_LIBLOG "Link Debian's android-liblog when it is installed" ON)

if(FRAMESIG_USE_SYSTEM_LIBLOG AND FRAMESIG_SYSTEM_LIBLOG)
  add_library(framesig_log SHARED IMPORTED GLOBAL)
  set_target_properties(framesig_log PROPERTIES IMPORTED_LOCATION ${FRAMESIG_SYSTEM_LIBLOG})
  get_filename_component(FRAMESIG_LOG_DIR ${FRAMESIG_SYSTEM_LIBLOG} DIRECTORY)
  set(FRAMESIG_LOG_KIND "system")
  message(STATUS "framesig: Android log library ${FRAMESIG_SYSTEM_LIBLOG}")
else()
  add_library(framesig_log SHARED ${PROJECT_SOURCE_DIR}/src/liblog/android_log.c)
  set_target_properties(framesig_log PROPERTIES OUTPUT_NAME log C_VISIBILITY_PRESET hidden)
  target_link_libraries(framesig_log PRIVATE framesig_warnings)
  set(FRAMESIG_LOG_DIR "")
  set(FRAMESIG_LOG_KIND "standin")
  message(STATUS "framesig: android-liblog not found, using the stand-in log library")
endif()
