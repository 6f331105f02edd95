# Debian package of the two programs: cpack -G DEB in a build folder, or
# scripts/package for the board (armhf) package.
#
# The package holds bin/floatshow and bin/floatjuke (installed by app/) under
# /usr. Dependencies are named by hand rather than through dpkg-shlibdeps:
# the armhf libmad used to link lives outside dpkg's records on the build
# machine. The virtual board is linked into both programs, hence libpng (and
# zlib) and libsndfile.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME float)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "float maintainers <float@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Audio-visual demonstration programs for an ARMv7-A board with an FPGA")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "floatshow and floatjuke decode MPEG-1/2 video and MP3/WAV audio and drive
the FPGA's frame reader, video mixer, I2C codec master and sample FIFO
through /dev/mem. FLOAT_BOARD=virtual runs them on a software model of the
board instead.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libmpeg2-4 (>= 0.5.1), libmad0 (>= 0.15.1b), libpng16-16 (>= 1.6.2), libsndfile1 (>= 1.0.20), zlib1g")

if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
else()
  find_program(FLOAT_DPKG dpkg)
  if(FLOAT_DPKG)
    execute_process(COMMAND ${FLOAT_DPKG} --print-architecture
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()

include(CPack)
