# Makes a game from the demo game's files and the demo script followed by SCRIPT's text (as GAME.WDL
# in WORKDIR), then runs PROGRAM like run_and_find.cmake.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(GLOB files ${DEMO}/*)
file(COPY ${files} DESTINATION ${WORKDIR})
file(READ ${DEMO}/DEMO.WDL demo)
file(READ ${SCRIPT} extra)
file(WRITE ${WORKDIR}/GAME.WDL "${demo}\n${extra}")
include(${CMAKE_CURRENT_LIST_DIR}/run_and_find.cmake)
