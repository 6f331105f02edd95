# Third-party libraries, found through pkg-config only (the cross compiler
# also searches the host's /usr/include, so find_path would pick wrong headers).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LIBMPEG2 REQUIRED IMPORTED_TARGET libmpeg2)
pkg_check_modules(LIBMPEG2CONVERT REQUIRED IMPORTED_TARGET libmpeg2convert)
pkg_check_modules(MAD REQUIRED IMPORTED_TARGET mad)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)

# A static library that may still be empty while its parts are written.
function(float_library name)
  set(sources ${ARGN})
  if(NOT sources)
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(sources ${empty})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
