# Runs the layering check on three small trees: a clean one (passes), one with an include
# reached only through another module (fails naming the file), and one whose declared
# dependencies form a cycle (fails naming the cycle).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/game/a/A.h "#pragma once\n")
file(WRITE ${WORK}/game/b/B.h "#pragma once\n#include \"game/a/A.h\"\n")
file(WRITE ${WORK}/game/c/C.cpp "#include \"game/c/C.h\"\n#include \"game/b/B.h\"\n")
file(WRITE ${WORK}/game/c/C.h "#pragma once\n")

function(check modules out_code out_text)
  file(WRITE ${WORK}/modules.txt "${modules}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODULES_FILE=${WORK}/modules.txt -DROOT=${WORK} -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE so ERROR_VARIABLE se)
  set(${out_code} ${code} PARENT_SCOPE)
  set(${out_text} "${so}${se}" PARENT_SCOPE)
endfunction()

set(layers "m_a=game/a=\nm_b=game/b=m_a\nm_c=game/c=m_b\n")
check("${layers}" code text)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the clean tree should pass, got ${code}: ${text}")
endif()

# c reaches a only through b: an include of a from c is a fault.
file(APPEND ${WORK}/game/c/C.cpp "#include \"game/a/A.h\"\n")
check("${layers}" code text)
if(code EQUAL 0 OR NOT text MATCHES "game/c/C.cpp: includes game/a/, but module m_c does not declare m_a")
  message(FATAL_ERROR "an include through another module's dependency should fail naming it, got ${code}: ${text}")
endif()
file(WRITE ${WORK}/game/c/C.cpp "#include \"game/b/B.h\"\n")

# a declares c: a -> c -> b -> a.
check("m_a=game/a=m_c\nm_b=game/b=m_a\nm_c=game/c=m_b\nm_top=game/top=m_c\n" code text)
if(code EQUAL 0 OR NOT text MATCHES "form a cycle: m_a -> m_c -> m_b -> m_a")
  message(FATAL_ERROR "a cycle of declared dependencies should fail naming it, got ${code}: ${text}")
endif()
message(STATUS "layering check: clean tree passes, undeclared include and cycle fail")
