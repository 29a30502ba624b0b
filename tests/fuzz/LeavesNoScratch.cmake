# Replays a corpus with TMPDIR pointed at an empty folder of its own and fails when the
# replay leaves anything behind there: every run of the suite would otherwise leave a
# scratch folder in the machine's temporary folder.
#   cmake -DREPLAY=<target> -DCORPUS=<folder> -DWORK=<folder> -P LeavesNoScratch.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK} QT_QPA_PLATFORM=offscreen ${REPLAY} ${CORPUS}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
file(GLOB left "${WORK}/*")
file(REMOVE_RECURSE "${WORK}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the replay failed: ${status}")
endif()
if(left)
  message(FATAL_ERROR "the replay left behind: ${left}")
endif()
