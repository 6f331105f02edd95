# SPDX-License-Identifier: GPL-2.0-or-later
# Third-party libraries, found through pkg-config only (the cross compiler
# also searches the host's /usr/include, so find_path would pick wrong headers).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LIBMPEG2 REQUIRED IMPORTED_TARGET libmpeg2)
pkg_check_modules(LIBMPEG2CONVERT REQUIRED IMPORTED_TARGET libmpeg2convert)
pkg_check_modules(MAD REQUIRED IMPORTED_TARGET mad)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)

