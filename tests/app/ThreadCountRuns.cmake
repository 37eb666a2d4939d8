# A parallel frame changes nothing: the same autoplayed match on one worker thread and on
# several gives the same summary and the same match state hash in every frame.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(summary threads out)
  execute_process(COMMAND ${THRONG} --headless --autoplay --seed 7 --scene Game --duration 40 --hash-every 1 --threads ${threads}
                          --prefs ${WORK}/prefs${threads}
                  RESULT_VARIABLE code OUTPUT_VARIABLE so ERROR_VARIABLE se WORKING_DIRECTORY ${ROOT})
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "--threads ${threads} run exited ${code}: ${se}")
  endif()
  string(JSON so REMOVE "${so}" wall_ms)
  string(JSON so REMOVE "${so}" ms_per_frame)
  set(${out} "${so}" PARENT_SCOPE)
endfunction()

summary(1 one)
summary(3 three)
string(JSON hashes LENGTH "${one}" hashes)
if(hashes LESS 1200)
  message(FATAL_ERROR "expected a hash for each of 1,200 frames, got ${hashes}")
endif()
if(NOT one STREQUAL three)
  message(FATAL_ERROR "the thread count changed the match:\n--threads 1: ${one}\n--threads 3: ${three}")
endif()
