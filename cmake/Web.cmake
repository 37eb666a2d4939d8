# The browser build (Emscripten): libraries come from the dependency cache that scripts/web
# fills (THRONG_WEB_DEPS), never from the host's /usr. Tests, benchmarks and tools are
# native-only.
set(THRONG_WEB_DEPS "$ENV{THRONG_WEB_DEPS}" CACHE PATH "Prefix of the WebAssembly dependencies (scripts/web-deps)")
if(NOT THRONG_WEB_DEPS OR NOT EXISTS "${THRONG_WEB_DEPS}/.complete")
  message(FATAL_ERROR "THRONG_WEB_DEPS must name a finished dependency prefix; build with `bash scripts/web`")
endif()
list(PREPEND CMAKE_PREFIX_PATH "${THRONG_WEB_DEPS}")
list(PREPEND CMAKE_FIND_ROOT_PATH "${THRONG_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${THRONG_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(THRONG_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(THRONG_BUILD_BENCH OFF CACHE BOOL "" FORCE)
add_compile_options(-fexceptions "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/engine/core/Compat.h>")
add_link_options(-fexceptions)
# Emscripten's clang warns about the coroutine header it ships and about '$' in its own macros.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)

# Drops desktop-only sources that a module's folder holds (the web folder has their twins).
function(throng_drop_sources target)
  get_target_property(_src ${target} SOURCES)
  foreach(f ${ARGN})
    list(REMOVE_ITEM _src ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  set_target_properties(${target} PROPERTIES SOURCES "${_src}")
endfunction()
