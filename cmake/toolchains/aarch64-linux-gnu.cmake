# 64-bit Arm Linux with Debian's cross compiler, run under user-mode QEMU.
#
#   apt-get install g++-aarch64-linux-gnu qemu-user
#   cmake --workflow --preset arm64
#
# Every executable the build or CTest runs (GoogleTest's test discovery and
# every test binary) goes through CMAKE_CROSSCOMPILING_EMULATOR, so the suite
# runs on arm64 unchanged. The emulator finds the target's loader and libc in
# the cross sysroot (-L); other absolute paths (the build tree, /tmp) fall
# through to the host's files.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(FRAMESIG_CROSS_TRIPLE aarch64-linux-gnu)
set(FRAMESIG_CROSS_SYSROOT /usr/${FRAMESIG_CROSS_TRIPLE})

find_program(FRAMESIG_CROSS_CXX NAMES ${FRAMESIG_CROSS_TRIPLE}-g++)
find_program(FRAMESIG_CROSS_CC NAMES ${FRAMESIG_CROSS_TRIPLE}-gcc)
if(NOT FRAMESIG_CROSS_CXX OR NOT FRAMESIG_CROSS_CC OR NOT EXISTS ${FRAMESIG_CROSS_SYSROOT}/lib)
  message(FATAL_ERROR
          "The ${FRAMESIG_CROSS_TRIPLE} cross compiler is missing: "
          "apt-get install g++-${FRAMESIG_CROSS_TRIPLE} (or run .ci/run)")
endif()
set(CMAKE_C_COMPILER ${FRAMESIG_CROSS_CC})
set(CMAKE_CXX_COMPILER ${FRAMESIG_CROSS_CXX})

# Debian's multiarch name; AndroidLog.cmake looks for the target's liblog in
# /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android.
set(CMAKE_LIBRARY_ARCHITECTURE ${FRAMESIG_CROSS_TRIPLE})

# The cross binutils. GNU readelf reads any ELF, but the target's own tools
# keep the library checks honest about what they read.
foreach(tool ar ranlib nm objdump objcopy readelf strip)
  string(TOUPPER ${tool} tool_var)
  find_program(CMAKE_${tool_var} NAMES ${FRAMESIG_CROSS_TRIPLE}-${tool})
endforeach()

# Headers, libraries and packages (GoogleTest, Google Benchmark) come from the
# target's sysroot only, never from the host; programs come from the host.
set(CMAKE_FIND_ROOT_PATH ${FRAMESIG_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's qemu-user ships qemu-aarch64; qemu-user-static ships the same
# emulator as qemu-aarch64-static. Either works: the emulator is named
# explicitly, so no binfmt_misc registration is needed.
find_program(FRAMESIG_QEMU NAMES qemu-${CMAKE_SYSTEM_PROCESSOR} qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
if(NOT FRAMESIG_QEMU)
  message(FATAL_ERROR
          "qemu-${CMAKE_SYSTEM_PROCESSOR} is missing, so the tests cannot run: "
          "apt-get install qemu-user (or run .ci/run)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${FRAMESIG_QEMU} -L ${FRAMESIG_CROSS_SYSROOT})
