# SPDX-License-Identifier: GPL-2.0-or-later
# Cross build for the board: ARMv7-A, hard float, NEON (Debian armhf).
#
# Debian's armhf compiler defaults to VFPv3-D16 without NEON; code guarded by
# __ARM_NEON would then quietly fall back to its scalar form, so the FPU is
# named here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=neon -mfloat-abi=hard")

# The armhf libraries live in the ordinary multiarch folders, so the find
# root is the whole file system; programs (pkg-config, objdump) come from
# the host, libraries, headers and package configs from the target.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the armhf .pc files, plus the private copy of libmad
# that scripts/setup --armhf unpacks (libmad0-dev cannot be installed for two
# architectures at once).
get_filename_component(_float_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(FLOAT_ARMHF_MAD "${_float_root}/build/armhf-mad" CACHE PATH
    "Private armhf libmad (include/, lib/, lib/pkgconfig/mad.pc)")
set(ENV{PKG_CONFIG_LIBDIR}
    "${FLOAT_ARMHF_MAD}/lib/pkgconfig:/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# No binfmt handler on build machines: ctest (and test discovery) run the
# ARM binaries through user-mode emulation. Plain qemu-arm, with the armhf
# libstdc++ installed; "-L /usr/arm-linux-gnueabihf" would mix two C
# libraries and crash as soon as a thread is created.
find_program(FLOAT_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${FLOAT_QEMU_ARM}")
