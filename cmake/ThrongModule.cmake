# One static library per engine module and per game subsystem. Each module names the
# modules it builds on; the layering check below turns an include of any other module (one
# reached only through a named module included) and a cycle among the named modules into a
# build error, so engine code can never reach into game code and a game subsystem can only
# use the subsystems it is declared to build on.

set_property(GLOBAL PROPERTY THRONG_MODULES "")

function(throng_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(THRONG_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# throng_module(<target> DIR <folder> [DEPS <modules>...] [LIBS <libraries>...])
function(throng_module target)
  cmake_parse_arguments(M "" "DIR" "DEPS;LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${M_DIR}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${M_DIR}/*.h)
  if(_src)
    add_library(${target} STATIC ${_src} ${_hdr})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS} ${M_LIBS})
    throng_warnings(${target})
  else()
    # Headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS} ${M_LIBS})
  endif()
  string(JOIN " " _deps_str ${M_DEPS})
  set_property(GLOBAL APPEND PROPERTY THRONG_MODULES "${target}=${M_DIR}=${_deps_str}")
endfunction()

# The check runs as part of every build (target ALL): it reads each module's sources and
# fails when a file includes a header of a module that is not among its direct dependencies,
# or when the declared dependencies form a cycle (cmake/CheckLayering.cmake).
function(throng_layering_check)
  get_property(_mods GLOBAL PROPERTY THRONG_MODULES)
  set(_modfile "${CMAKE_BINARY_DIR}/layering.txt")
  string(REPLACE ";" "\n" _lines "${_mods}")
  file(WRITE ${_modfile} "${_lines}\n")
  set(_all_sources "")
  foreach(_m ${_mods})
    string(REPLACE "=" ";" _parts "${_m}")
    list(GET _parts 1 _dir)
    file(GLOB _files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_dir}/*.h ${CMAKE_SOURCE_DIR}/${_dir}/*.cpp)
    list(APPEND _all_sources ${_files})
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layering.ok
    COMMAND ${CMAKE_COMMAND} -DMODULES_FILE=${_modfile} -DROOT=${CMAKE_SOURCE_DIR}
            -DSTAMP=${CMAKE_BINARY_DIR}/layering.ok -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayering.cmake
    DEPENDS ${_all_sources} ${_modfile} ${CMAKE_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMENT "Checking module layering")
  add_custom_target(layering_check ALL DEPENDS ${CMAKE_BINARY_DIR}/layering.ok)
endfunction()
