# Fails when the library sources listed in Android.bp differ from those CMake
# builds.
#   cmake -DANDROID_BP=... -DSOURCES=... -DPROJECT_DIR=... -DARCH=arm64|x86_64|
#         -P check_android_bp.cmake
#
# SOURCES is the file cmake/LibrarySources.cmake writes. A source in a folder
# named after an architecture (arm/, x86/, ...) is built for that architecture
# only: Android.bp lists it in an arch block, and CMake builds it only when it
# targets that architecture. So the check compares
#   - the common sources: CMake's outside such folders with the srcs of the
#     cc_library_shared "libframesig";
#   - CMake's architecture-folder sources with the srcs of Android.bp's arch
#     block for ARCH, the architecture this build targets (the native and the
#     arm64 builds in CI cover x86_64 and arm64);
# and that every file Android.bp lists for any architecture exists.
cmake_minimum_required(VERSION 3.20)

foreach(var ANDROID_BP SOURCES PROJECT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(ARCH_FOLDERS arm arm64 aarch64 x86 x86_64)
set(SOURCE_EXTENSIONS .c .cc .cpp .s .S)

# --- CMake's sources, relative to the project --------------------------------

function(read_cmake_sources out)
  file(STRINGS ${SOURCES} lines)
  set(result)
  set(dir "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^dir (.*)$")
      set(dir ${CMAKE_MATCH_1})
    elseif(line MATCHES "^src (.*)$")
      foreach(source IN LISTS CMAKE_MATCH_1)
        get_filename_component(extension ${source} LAST_EXT)
        if(extension IN_LIST SOURCE_EXTENSIONS)
          get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
          file(RELATIVE_PATH path ${PROJECT_DIR} ${path})
          list(APPEND result ${path})
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(in_arch_folder path out)
  string(REPLACE "/" ";" components ${path})
  list(POP_BACK components)
  set(result FALSE)
  foreach(component IN LISTS components)
    if(component IN_LIST ARCH_FOLDERS)
      set(result TRUE)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# --- Android.bp ----------------------------------------------------------------
# Blueprint is parsed just far enough: line comments are dropped, then every
# innermost {...} block is replaced by a marker @N@ with its text kept in
# BLOCK_N, until no brace is left. A block's own properties are then the ones
# in its text; nested blocks appear only as markers.

function(parse_blueprint text out_top)
  # Line comments only: a "/*" inside a glob such as "tools/**/*.cpp" must
  # not start a comment.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  set(count 0)
  while(text MATCHES "{[^{}]*}")
    set(block "${CMAKE_MATCH_0}")
    string(FIND "${text}" "${block}" at)
    string(LENGTH "${block}" length)
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR after_at "${at} + ${length}")
    string(SUBSTRING "${text}" ${after_at} -1 after)
    math(EXPR inner_length "${length} - 2")
    string(SUBSTRING "${block}" 1 ${inner_length} inner)
    set(BLOCK_${count} "${inner}" PARENT_SCOPE)
    set(text "${before}@${count}@${after}")
    math(EXPR count "${count} + 1")
  endwhile()
  if(text MATCHES "[{}]")
    message(FATAL_ERROR "${ANDROID_BP}: unbalanced braces")
  endif()
  set(${out_top} "${text}" PARENT_SCOPE)
endfunction()

# The text of the block that property `name` of `text` holds ("" when absent).
function(property_block text name out)
  set(result "")
  if(text MATCHES "(^|[^A-Za-z0-9_])${name}[ \t\r\n]*:[ \t\r\n]*@([0-9]+)@")
    set(result "${BLOCK_${CMAKE_MATCH_2}}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The strings of list property `name` of `text`.
function(property_list text name out)
  set(result)
  if(text MATCHES "(^|[^A-Za-z0-9_])${name}[ \t\r\n]*:[ \t\r\n]*\\[([^]]*)\\]")
    string(REGEX MATCHALL "\"[^\"]*\"" quoted "${CMAKE_MATCH_2}")
    foreach(item IN LISTS quoted)
      string(REGEX REPLACE "^\"(.*)\"$" "\\1" item "${item}")
      list(APPEND result "${item}")
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(find_library_module top out)
  string(REGEX MATCHALL "cc_library_shared[ \t\r\n]*@[0-9]+@" modules "${top}")
  foreach(module IN LISTS modules)
    string(REGEX REPLACE ".*@([0-9]+)@$" "\\1" index "${module}")
    if(BLOCK_${index} MATCHES "(^|[^A-Za-z0-9_])name[ \t\r\n]*:[ \t\r\n]*\"libframesig\"")
      set(${out} "${BLOCK_${index}}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${ANDROID_BP}: no cc_library_shared named \"libframesig\"")
endfunction()

# --- Comparison ----------------------------------------------------------------

set(failures "")

function(compare what cmake_list bp_list)
  set(only_cmake ${cmake_list})
  set(only_bp ${bp_list})
  if(bp_list)
    list(REMOVE_ITEM only_cmake ${bp_list})
  endif()
  if(cmake_list)
    list(REMOVE_ITEM only_bp ${cmake_list})
  endif()
  set(message "")
  if(only_cmake)
    list(JOIN only_cmake " " names)
    string(APPEND message "\n  ${what}: built by CMake, missing from Android.bp: ${names}")
  endif()
  if(only_bp)
    list(JOIN only_bp " " names)
    string(APPEND message "\n  ${what}: listed in Android.bp, not built by CMake: ${names}")
  endif()
  set(failures "${failures}${message}" PARENT_SCOPE)
endfunction()

read_cmake_sources(cmake_sources)
if(NOT cmake_sources)
  message(FATAL_ERROR "${SOURCES} lists no library sources")
endif()
set(cmake_common)
set(cmake_arch)
foreach(source IN LISTS cmake_sources)
  in_arch_folder(${source} arch_only)
  if(arch_only)
    list(APPEND cmake_arch ${source})
  else()
    list(APPEND cmake_common ${source})
  endif()
endforeach()

file(READ ${ANDROID_BP} blueprint)
parse_blueprint("${blueprint}" top)
find_library_module("${top}" library)
property_list("${library}" srcs bp_common)
compare("common sources" "${cmake_common}" "${bp_common}")

property_block("${library}" arch arch_blocks)
if(ARCH)
  property_block("${arch_blocks}" ${ARCH} arch_block)
  property_list("${arch_block}" srcs bp_arch)
  compare("${ARCH} sources" "${cmake_arch}" "${bp_arch}")
elseif(cmake_arch)
  list(JOIN cmake_arch " " names)
  string(APPEND failures "\n  architecture sources for an unknown architecture: ${names}")
endif()

# Every architecture's sources exist, including those this build cannot see.
string(REGEX MATCHALL "[A-Za-z0-9_]+[ \t\r\n]*:[ \t\r\n]*@[0-9]+@" arch_entries "${arch_blocks}")
set(bp_all ${bp_common})
foreach(entry IN LISTS arch_entries)
  string(REGEX REPLACE ".*@([0-9]+)@$" "\\1" index "${entry}")
  property_list("${BLOCK_${index}}" srcs listed)
  list(APPEND bp_all ${listed})
endforeach()
foreach(source IN LISTS bp_all)
  if(NOT EXISTS ${PROJECT_DIR}/${source})
    string(APPEND failures "\n  listed in Android.bp, no such file: ${source}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Android.bp and CMake build different library sources:${failures}")
endif()
list(LENGTH cmake_common common_count)
list(LENGTH cmake_arch arch_count)
message(STATUS "Android.bp lists the ${common_count} common and ${arch_count} ${ARCH} "
               "sources CMake builds")
