# Runs scripts/check-scenes on a copy of the tree whose committed Game scene was edited by
# hand: the check must fail and name the file.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/scripts ${WORK}/tools ${WORK}/assets)
file(COPY ${ROOT}/scripts/check-scenes DESTINATION ${WORK}/scripts)
file(COPY ${ROOT}/tools/scenegen DESTINATION ${WORK}/tools)
file(COPY ${ROOT}/assets/scenes DESTINATION ${WORK}/assets)
file(READ ${WORK}/assets/scenes/Game.json game)
file(WRITE ${WORK}/assets/scenes/Game.json "${game} ")
execute_process(COMMAND bash ${WORK}/scripts/check-scenes RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_QUIET)
if(code EQUAL 0 OR NOT err MATCHES "assets/scenes/Game.json differs")
  message(FATAL_ERROR "a hand-edited scene should fail the check naming it, got ${code}: ${err}")
endif()
