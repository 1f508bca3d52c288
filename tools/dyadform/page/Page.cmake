# The page's script: the drawing libraries from the npm registry, pinned by
# package-lock.json and installed by `npm ci` into the build tree, bundled and minified
# with the view by esbuild, then made into a C++ source (MVL_PAGE_SCRIPT_SOURCE) that
# the output library compiles in. Nothing of the libraries is kept in the source tree.
find_program(MVL_NPM npm REQUIRED)
find_program(MVL_NODE node REQUIRED)
set(page_source ${CMAKE_CURRENT_SOURCE_DIR}/page)
set(MVL_PAGE_MODULES ${CMAKE_CURRENT_BINARY_DIR}/page/node_modules CACHE INTERNAL
    "The page's node packages, the browser tests' driver among them")
set(page_installed ${MVL_PAGE_MODULES}/.package-lock.json)
add_custom_command(OUTPUT ${page_installed}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_source}/package.json ${page_source}/package-lock.json
          ${CMAKE_CURRENT_BINARY_DIR}/page/
  COMMAND ${MVL_NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/page
  DEPENDS ${page_source}/package.json ${page_source}/package-lock.json
  COMMENT "Installing the page's node packages (npm ci)")
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/page)
file(GLOB page_scripts CONFIGURE_DEPENDS ${page_source}/src/*.js)
set(page_bundle ${CMAKE_CURRENT_BINARY_DIR}/page/view.min.js)
set(MVL_PAGE_SCRIPT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/page/PageScript.cpp)
add_custom_command(OUTPUT ${page_bundle}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${MVL_PAGE_MODULES}
          ${MVL_NODE} ${MVL_PAGE_MODULES}/esbuild/bin/esbuild ${page_source}/src/view.js --bundle --minify
          --format=iife --target=es2020 --legal-comments=none --log-level=warning --outfile=${page_bundle}
  DEPENDS ${page_installed} ${page_scripts}
  COMMENT "Bundling the page's script (esbuild)")
add_custom_command(OUTPUT ${MVL_PAGE_SCRIPT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DSCRIPT=${page_bundle} -DOUTPUT=${MVL_PAGE_SCRIPT_SOURCE} -P ${page_source}/Embed.cmake
  DEPENDS ${page_bundle} ${page_source}/Embed.cmake
  COMMENT "Embedding the page's script in the command")
