# Runs PROGRAM with ARGS and checks its exit code, that standard output stays empty, and that
# standard error equals the file EXPECTED byte for byte.
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
execute_process(COMMAND ${PROGRAM} ${ARGS}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
if(NOT rc STREQUAL "${EXIT_CODE}")
  message(FATAL_ERROR "exit code ${rc}, expected ${EXIT_CODE}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "standard output is not empty:\n${out}")
endif()
if(NOT err STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/actual-stderr.txt "${err}")
  message(FATAL_ERROR "standard error differs from ${EXPECTED}; it is in ${CMAKE_CURRENT_BINARY_DIR}/actual-stderr.txt")
endif()
