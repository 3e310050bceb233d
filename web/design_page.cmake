# The design page, included by the top CMakeLists.txt with -DLFSIM_WEB=ON:
#   1. lfsim's code compiled to WebAssembly by emscripten (web/wasm/CMakeLists.txt, a build of
#      its own in build/web/wasm with emscripten's toolchain file);
#   2. the plotting library and the test's browser driver, pinned in web/package-lock.json,
#      installed by npm ci into build/web/npm;
#   3. web/build_page.cjs, which inlines the three with the page's HTML, script and style into
#      build/lfsim-design.html, and writes the same page as a C++ source that lfsim embeds for
#      lfsim page (LFSIM_PAGE_TEMPLATE_SOURCE).
include(ExternalProject)

find_program(LFSIM_NODE node)
find_program(LFSIM_NPM npm)
find_file(LFSIM_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
  PATHS /usr/share/emscripten/cmake/Modules/Platform /usr/lib/emscripten/cmake/Modules/Platform
  ENV EMSCRIPTEN_ROOT PATH_SUFFIXES cmake/Modules/Platform NO_DEFAULT_PATH)
# emscripten's JavaScript optimiser needs acorn, which Debian installs as node-acorn where
# Node does not look by itself: the build hands that folder to it as NODE_PATH.
find_path(LFSIM_NODE_PACKAGES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs /usr/local/lib/node_modules)
find_path(LFSIM_TOML_INCLUDE toml++/toml.h)
get_target_property(lfsim_eigen_include Eigen3::Eigen INTERFACE_INCLUDE_DIRECTORIES)
find_path(LFSIM_EIGEN_INCLUDE Eigen/Dense PATHS ${lfsim_eigen_include} NO_DEFAULT_PATH)
foreach(needed LFSIM_NODE LFSIM_NPM LFSIM_EMSCRIPTEN_TOOLCHAIN LFSIM_NODE_PACKAGES LFSIM_TOML_INCLUDE LFSIM_EIGEN_INCLUDE)
  if(NOT ${needed})
    message(FATAL_ERROR "LFSIM_WEB: ${needed} not found; the design page needs emscripten, nodejs, npm and "
                        "node-acorn: run scripts/dependencies.sh web, or configure without -DLFSIM_WEB=ON")
  endif()
endforeach()

set(lfsim_web_dir ${CMAKE_BINARY_DIR}/web)
set(lfsim_web_include ${lfsim_web_dir}/include)
file(MAKE_DIRECTORY ${lfsim_web_include})
file(CREATE_LINK ${LFSIM_TOML_INCLUDE}/toml++ ${lfsim_web_include}/toml++ SYMBOLIC)
file(CREATE_LINK ${LFSIM_EIGEN_INCLUDE}/Eigen ${lfsim_web_include}/Eigen SYMBOLIC)

set(lfsim_wasm_js ${lfsim_web_dir}/wasm/lfsim_wasm.js)
ExternalProject_Add(lfsim_wasm
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/web/wasm
  BINARY_DIR ${lfsim_web_dir}/wasm
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${LFSIM_EMSCRIPTEN_TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
             -DLFSIM_SOURCE_DIR=${CMAKE_SOURCE_DIR}/src -DLFSIM_WEB_INCLUDE=${lfsim_web_include}
             -DLFSIM_WERROR=${LFSIM_WERROR} -DLFSIM_NODE_PACKAGES=${LFSIM_NODE_PACKAGES}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${lfsim_wasm_js})

set(lfsim_npm_dir ${lfsim_web_dir}/npm)
set(lfsim_npm_stamp ${lfsim_npm_dir}/node_modules/.package-lock.json)
file(MAKE_DIRECTORY ${lfsim_npm_dir})
add_custom_command(OUTPUT ${lfsim_npm_stamp}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
          ${lfsim_npm_dir}
  COMMAND ${LFSIM_NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error
  WORKING_DIRECTORY ${lfsim_npm_dir}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
  COMMENT "Installing the design page's npm packages (npm ci, web/package-lock.json)")

set(LFSIM_DESIGN_PAGE ${CMAKE_BINARY_DIR}/lfsim-design.html)
set(LFSIM_PAGE_TEMPLATE_SOURCE ${lfsim_web_dir}/page_template.cpp)
set(LFSIM_NODE_MODULES ${lfsim_npm_dir}/node_modules)
add_custom_command(OUTPUT ${LFSIM_DESIGN_PAGE} ${LFSIM_PAGE_TEMPLATE_SOURCE}
  COMMAND ${LFSIM_NODE} ${CMAKE_SOURCE_DIR}/web/build_page.cjs --sources ${CMAKE_SOURCE_DIR}/web
          --wasm ${lfsim_wasm_js} --uplot ${LFSIM_NODE_MODULES}/uplot/dist
          --html ${LFSIM_DESIGN_PAGE} --cpp ${LFSIM_PAGE_TEMPLATE_SOURCE}
  DEPENDS lfsim_wasm ${lfsim_wasm_js} ${lfsim_npm_stamp} ${CMAKE_SOURCE_DIR}/web/build_page.cjs
          ${CMAKE_SOURCE_DIR}/web/page.html ${CMAKE_SOURCE_DIR}/web/page.js ${CMAKE_SOURCE_DIR}/web/page.css
  COMMENT "Writing the design page lfsim-design.html")
