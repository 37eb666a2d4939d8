# The Metropolis scene loads, starts its match with the whole crowd
# of 10,000 on the street and runs.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${THRONG} --headless --autoplay --scene Metropolis --duration 4 --prefs ${WORK}/prefs
                RESULT_VARIABLE code OUTPUT_VARIABLE so ERROR_VARIABLE se WORKING_DIRECTORY ${ROOT})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "Metropolis run exited ${code}: ${se}")
endif()
string(JSON scene GET "${so}" scene)
string(JSON total GET "${so}" followers_total)
string(JSON state GET "${so}" state)
if(NOT scene STREQUAL "Metropolis" OR total LESS 10000 OR NOT state STREQUAL "Running")
  message(FATAL_ERROR "expected a running Metropolis match with 10,000 pedestrians: ${so}")
endif()
