# Builds with the compiler and linker flags Debian builds its own packages with, as
# dpkg-buildflags gives them, hardening included: fortified libc calls, the strong stack
# protector, format-string checks, and relocations made read-only and bound at start-up.
# Included right after project() (CMAKE_PROJECT_INCLUDE, see the release preset), so every
# target of the build gets them.
set(ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all)
foreach(name CPPFLAGS CXXFLAGS LDFLAGS)
  # Run from the source folder: the file-prefix map then makes the paths in the binaries
  # relative to it.
  execute_process(COMMAND dpkg-buildflags --get ${name}
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE debian_${name} OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${debian_LDFLAGS}")
message(STATUS "Debian build flags: ${CMAKE_CXX_FLAGS} | ${CMAKE_EXE_LINKER_FLAGS}")
