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

# Headers and libraries come from the target's sysroot only, never from the
# host; programs come from the host.
set(CMAKE_FIND_ROOT_PATH ${FRAMESIG_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages (CMake config files) come from the sysroot, then from the host's
# Debian multiarch view of the target: /usr/lib/aarch64-linux-gnu/cmake for
# target packages installed as :arm64 (libpugixml-dev:arm64) and
# /usr/share/cmake, /usr/lib/cmake for header-only packages of arch "all"
# (libcli11-dev, nlohmann-json3-dev). The host's own packages, under
# /usr/lib/x86_64-linux-gnu, stay out of sight because CMake searches the
# folder named by CMAKE_LIBRARY_ARCHITECTURE, the target's. The packages'
# headers in /usr/include are on the cross compiler's own search path, after
# the sysroot's.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config reads the target's .pc files only (Debian multiarch and the
# arch-independent ones): the host's would hand the cross compiler amd64
# headers and libraries (libcrypto's opensslconf.h is per architecture).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${FRAMESIG_CROSS_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# Packages registered by host builds (~/.cmake/packages) are the host's.
set(CMAKE_FIND_USE_PACKAGE_REGISTRY OFF)
set(CMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY OFF)

# Debian's qemu-user ships qemu-aarch64; qemu-user-static ships the same
# emulator as qemu-aarch64-static. Either works: the emulator is named
# explicitly, so no binfmt_misc registration is needed.
find_program(FRAMESIG_QEMU NAMES qemu-${CMAKE_SYSTEM_PROCESSOR} qemu-${CMAKE_SYSTEM_PROCESSOR}-static)
if(NOT FRAMESIG_QEMU)
  message(FATAL_ERROR
          "qemu-${CMAKE_SYSTEM_PROCESSOR} is missing, so the tests cannot run: "
          "apt-get install qemu-user (or run .ci/run)")
endif()
# The sysroot's loader must load the sysroot's libc: Debian's multiarch
# libc6:arm64 (a dependency of any :arm64 library package) is another build
# of it in /lib/aarch64-linux-gnu, ahead of the sysroot on the loader's path,
# and the two mixed hang the program. LD_LIBRARY_PATH puts the sysroot's
# libraries first; what only multiarch has (libpugixml.so.1) is still found
# after them.
set(CMAKE_CROSSCOMPILING_EMULATOR ${FRAMESIG_QEMU} -L ${FRAMESIG_CROSS_SYSROOT}
                                  -E LD_LIBRARY_PATH=${FRAMESIG_CROSS_SYSROOT}/lib)
