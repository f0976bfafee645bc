# Runs PROGRAM with ARGS in WORKDIR and checks its exit code and that standard error holds each of
# the texts in EXPECT (a list).
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND ${PROGRAM} ${ARGS} WORKING_DIRECTORY ${WORKDIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL "${EXIT_CODE}")
  message(FATAL_ERROR "exit code ${rc}, expected ${EXIT_CODE}\n${err}")
endif()
foreach(text IN LISTS EXPECT)
  string(FIND "${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "standard error lacks \"${text}\":\n${err}")
  endif()
endforeach()
