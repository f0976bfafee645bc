# Packs the laid-out demo game (DEMO_OUT) into one archive (ARCHIVE) with orbek-wrs (WRS): its scripts,
# map, pictures, sounds, tune, animations, models and DATABASE file (not the print files a play may
# leave in the folder); the CD track stays a loose file, as CD tracks do.
file(GLOB files RELATIVE ${DEMO_OUT}
     ${DEMO_OUT}/*.WDL ${DEMO_OUT}/*.wdl ${DEMO_OUT}/*.WMP ${DEMO_OUT}/*.PCX ${DEMO_OUT}/*.WAV ${DEMO_OUT}/*.MID
     ${DEMO_OUT}/*.FLI ${DEMO_OUT}/*.FLC ${DEMO_OUT}/*.MDL
     ${DEMO_OUT}/STACKS.TXT)
list(SORT files)
get_filename_component(folder ${ARCHIVE} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${WRS} pack ${ARCHIVE} ${files} WORKING_DIRECTORY ${DEMO_OUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "orbek-wrs could not pack the demo game into ${ARCHIVE}")
endif()
