# The browser build's outputs, all in <build>/web:
#   throng.js / throng.wasm / throng.data  the page's game (assets and the cut font packaged)
#   index.html                             the page: canvas, loading bar, tap to start
#   throng-node.js / throng-node.wasm      the same game for node (headless runs, real files)
set(_out ${CMAKE_BINARY_DIR}/web)
set(_web_platform ${CMAKE_SOURCE_DIR}/engine/platform/web)
file(MAKE_DIRECTORY ${_out})

# SDL's audio resumes its context on the first gesture through autoResumeAudioContext.
# The font, cut to the characters the game's texts use (plus Latin-1), is most of the data.
find_program(THRONG_PYFTSUBSET pyftsubset REQUIRED)
set(_font_src /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(_font_dir ${CMAKE_BINARY_DIR}/web-data/fonts)
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
add_custom_command(
  OUTPUT ${_font_dir}/DejaVuSans-Bold.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_font_dir}
  COMMAND python3 ${_web_platform}/font_chars.py ${CMAKE_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/web-data/chars.txt
  COMMAND ${THRONG_PYFTSUBSET} ${_font_src} --text-file=${CMAKE_BINARY_DIR}/web-data/chars.txt
          --output-file=${_font_dir}/DejaVuSans-Bold.ttf --no-hinting --desubroutinize
          --layout-features= --name-IDs=0,1,2,3,4,5,6 --notdef-outline
  DEPENDS ${_font_src} ${_web_platform}/font_chars.py ${_asset_files}
  COMMENT "Cutting the font to the characters the game uses")
add_custom_target(throng_web_font DEPENDS ${_font_dir}/DejaVuSans-Bold.ttf)

set(_common_link
  -O2 -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_throng_probe','_throng_fetch_arrived','_throng_page_save','_htons','_ntohs']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString']")

add_executable(throng ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(throng PRIVATE throng_app)
add_dependencies(throng throng_web_font)
set_target_properties(throng PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_out} SUFFIX ".js"
  LINK_DEPENDS "${_web_platform}/page.js;${_asset_files};${_font_dir}/DejaVuSans-Bold.ttf")
target_link_options(throng PRIVATE ${_common_link}
  -sENVIRONMENT=web -lidbfs.js
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_web_platform}/library_funcs.json"
  "SHELL:--pre-js ${_web_platform}/page.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${_font_dir}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
throng_warnings(throng)
add_custom_command(TARGET throng POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_web_platform}/index.html ${_out}/index.html)

add_executable(throng-node ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(throng-node PRIVATE throng_app)
set_target_properties(throng-node PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_out} SUFFIX ".js"
  LINK_DEPENDS ${_web_platform}/node.js)
target_link_options(throng-node PRIVATE ${_common_link} -sENVIRONMENT=node -sNODERAWFS=1
  "SHELL:--pre-js ${_web_platform}/node.js"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${_web_platform}/library_funcs.json")
throng_warnings(throng-node)
