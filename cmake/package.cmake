# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian packages, two from one build: `cpack` in a build folder, or
# scripts/package for both architectures.
#
#   float                floatshow and floatjuke, their manual pages, the
#                        demo media under the programs' default names, and
#                        floatshow.service (disabled)
#   float-virtual-board  the virtual board, the module the programs load
#                        for FLOAT_BOARD=virtual, its control client
#                        float-board-ctl, and their manual pages
#
# Version and maintainer come from packaging/changelog, its first entry.

file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog _float_changelog)
list(GET _float_changelog 0 _float_head)
string(REGEX MATCH "^float \\(([^)]+)\\)" _ "${_float_head}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}")
endif()
foreach(_line ${_float_changelog})
  if(_line MATCHES "^ -- (.+>)  (.+)$")
    set(FLOAT_MAINTAINER "${CMAKE_MATCH_1}")
    set(_float_date "${CMAKE_MATCH_2}")
    break()
  endif()
endforeach()
# Manual pages dated by the release, not by the build.
execute_process(COMMAND date -d "${_float_date}" +%s OUTPUT_VARIABLE FLOAT_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE)

include(GNUInstallDirs)
set(_doc share/doc)

# Manual pages, from scdoc sources, gzipped as Debian installs them.
find_program(FLOAT_SCDOC scdoc REQUIRED)
set(_float_man_pages)
foreach(_page floatshow.1 floatjuke.1 float-virtual-board.7 float-board-ctl.1)
  set(_out ${CMAKE_BINARY_DIR}/man/${_page}.gz)
  add_custom_command(
    OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "SOURCE_DATE_EPOCH=${FLOAT_RELEASE_EPOCH} ${FLOAT_SCDOC} <'${PROJECT_SOURCE_DIR}/man/${_page}.scd' | gzip -9n >'${_out}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${_page}.scd
    COMMENT "Manual page ${_page}" VERBATIM)
  list(APPEND _float_man_pages ${_out})
endforeach()
add_custom_target(man ALL DEPENDS ${_float_man_pages})

# The demo media, made from synthetic sources under the programs' default
# names.
set(_float_media_dir ${CMAKE_BINARY_DIR}/media)
set(_float_media ${_float_media_dir}/v1_640x480.m2v ${_float_media_dir}/Angle.mp3
                 ${_float_media_dir}/TheDawn.mp3)
add_custom_command(
  OUTPUT ${_float_media}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-demo-media ${_float_media_dir} 10 20
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-demo-media
  COMMENT "Demo media" VERBATIM)
add_custom_target(demo_media ALL DEPENDS ${_float_media})

# The changelog as lintian expects it of a native package.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND sh -c "gzip -9n <'${PROJECT_SOURCE_DIR}/packaging/changelog' >'${CMAKE_BINARY_DIR}/changelog.gz'"
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)

# float (the programs are installed by app/)
install(FILES ${CMAKE_BINARY_DIR}/man/floatshow.1.gz ${CMAKE_BINARY_DIR}/man/floatjuke.1.gz
        DESTINATION share/man/man1 COMPONENT programs)
install(FILES ${_float_media} DESTINATION share/float/media COMPONENT programs)
# systemd units stay in /lib in Debian 12, outside the /usr prefix.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/floatshow.service
        DESTINATION /lib/systemd/system COMPONENT programs)
# float-virtual-board (the module is installed by sim/)
install(FILES ${CMAKE_BINARY_DIR}/man/float-virtual-board.7.gz
        DESTINATION share/man/man7 COMPONENT virtual_board)
install(FILES ${CMAKE_BINARY_DIR}/man/float-board-ctl.1.gz
        DESTINATION share/man/man1 COMPONENT virtual_board)
foreach(_pkg_comp "float;programs" "float-virtual-board;virtual_board")
  list(GET _pkg_comp 0 _pkg)
  list(GET _pkg_comp 1 _comp)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${_doc}/${_pkg} COMPONENT ${_comp})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME float)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FLOAT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FLOAT_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs virtual_board)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)  # worked out in packaging/deps.cmake.in

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME float)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "audio-visual demonstration programs for an ARMv7-A board with an FPGA
floatshow and floatjuke decode MPEG-1/2 video with libmpeg2 and MP3 or WAV
audio with libmad, and drive the board's FPGA from user space through
/dev/mem: a frame reader and a two-layer video mixer, an I2C master wired
to the audio codec, and a sample FIFO into the codec's DAC.
.
The package holds both programs, demo media under their default names in
/usr/share/float/media, and floatshow.service to run floatshow at boot
(disabled). To run the programs on a PC, without the board, install
float-virtual-board.")
set(CPACK_DEBIAN_VIRTUAL_BOARD_PACKAGE_NAME float-virtual-board)
set(CPACK_DEBIAN_VIRTUAL_BOARD_DESCRIPTION
    "virtual board for floatshow and floatjuke
Software models of the board's FPGA blocks (video mixer, frame reader,
sample FIFO, I2C master) and of its audio codec, loaded by floatshow and
floatjuke when FLOAT_BOARD=virtual. The programs then run on any Linux
computer and capture what the board would show and play: WAV of the DAC
output, PNG snapshots of the mixer output, the shown pictures, events, a
register trace and a summary of the run. Faults can be injected, and a
run can be driven from outside through a control socket (float-board-ctl).")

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

# The board package's binaries: the board, and the live modules where they
# are built.
set(FLOAT_BOARD_PACKAGE_FILES "$<TARGET_FILE:virtual_board>")
foreach(module virtual_board_live virtual_board_record)
  if(TARGET ${module})
    string(APPEND FLOAT_BOARD_PACKAGE_FILES "\" \"$<TARGET_FILE:${module}>")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/deps.cmake.in
               ${CMAKE_BINARY_DIR}/package-deps.cmake.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/package-deps.cmake
     INPUT ${CMAKE_BINARY_DIR}/package-deps.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package-deps.cmake)

include(CPack)
