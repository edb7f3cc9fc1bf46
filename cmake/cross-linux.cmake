# Cross-builds for another Linux architecture with Debian's cross compilers
# (g++-TARGET-linux-gnu), and runs what is built, tests included, under
# qemu-user with the target's libraries:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/cross-linux.cmake \
#         -DADLERSUM_TARGET=aarch64 -DADLERSUM_GTEST_SOURCE=/usr/src/googletest
if(NOT ADLERSUM_TARGET)
  message(FATAL_ERROR "Set ADLERSUM_TARGET, e.g. aarch64 or s390x")
endif()
# try_compile projects read this file too, and need the same target.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ADLERSUM_TARGET)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ADLERSUM_TARGET})
set(triple ${ADLERSUM_TARGET}-linux-gnu)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${ADLERSUM_TARGET};-L;/usr/${triple})
