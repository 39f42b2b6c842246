# The Android.bp check notices drift: with the first library source dropped
# from a copy of Android.bp, it must fail and name that source.
#   cmake -DANDROID_BP=... -DSOURCES=... -DPROJECT_DIR=... -DARCH=... -DWORK_DIR=...
#         -P check_android_bp_drift.cmake
cmake_minimum_required(VERSION 3.20)

file(READ ${ANDROID_BP} blueprint)
if(NOT blueprint MATCHES "cc_library_shared[^[]*srcs[ \t\r\n]*:[ \t\r\n]*\\[[ \t\r\n]*\"([^\"]+)\"[ \t\r\n]*,?")
  message(FATAL_ERROR "no library source found in ${ANDROID_BP}")
endif()
set(dropped "${CMAKE_MATCH_1}")
set(head "${CMAKE_MATCH_0}")
string(REGEX REPLACE "\"[^\"]+\"[ \t\r\n]*,?$" "" shortened "${head}")
string(REPLACE "${head}" "${shortened}" drifted "${blueprint}")
file(WRITE ${WORK_DIR}/Android.bp "${drifted}")

execute_process(COMMAND ${CMAKE_COMMAND} -DANDROID_BP=${WORK_DIR}/Android.bp -DSOURCES=${SOURCES}
                        -DPROJECT_DIR=${PROJECT_DIR} -DARCH=${ARCH}
                        -P ${CMAKE_CURRENT_LIST_DIR}/check_android_bp.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed although Android.bp lacks ${dropped}")
endif()
if(NOT output MATCHES "missing from Android.bp: [^\n]*${dropped}")
  message(FATAL_ERROR "the check failed without naming ${dropped}:\n${output}")
endif()
message(STATUS "a dropped ${dropped} is reported")
