# The installed tree, tried as a user's project would: install this build into a
# prefix of its own, then configure, build and run a small project that finds the
# package there. The consumer is compiled like this tree (same compiler, build type
# and flags), so that a sanitised core links and runs.
set(MVL_INSTALL_TEST_DIR ${PROJECT_BINARY_DIR}/install-test)
string(TOUPPER "${CMAKE_BUILD_TYPE}" mvl_build_type)
set(mvl_consumer_cache "")
foreach(variable CMAKE_CXX_COMPILER CMAKE_BUILD_TYPE CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_${mvl_build_type}
                 CMAKE_EXE_LINKER_FLAGS CMAKE_SHARED_LINKER_FLAGS CMAKE_MAKE_PROGRAM)
  set(mvl_value "${${variable}}")
  # A sanitised core needs the sanitizers' runtime in the consumer's program too.
  if(MVL_SANITIZE AND variable MATCHES "^CMAKE_(CXX_FLAGS|EXE_LINKER_FLAGS)$")
    list(JOIN MVL_SANITIZE "," mvl_consumer_sanitizers)
    string(APPEND mvl_value " -fsanitize=${mvl_consumer_sanitizers}")
  endif()
  string(APPEND mvl_consumer_cache "set(${variable} [==[${mvl_value}]==] CACHE STRING \"\")\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/install-test-cache.cmake "${mvl_consumer_cache}")
# A sanitised Python module needs the sanitizer's run-time loaded into the interpreter
# first, with the C++ library whose throw it intercepts.
set(mvl_python_preload "")
if(MVL_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE mvl_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                  OUTPUT_VARIABLE mvl_cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(mvl_python_preload ${mvl_asan_runtime}:${mvl_cxx_runtime})
endif()

add_test(NAME InstalledTree
  COMMAND ${CMAKE_COMMAND}
    -DBINARY_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${MVL_INSTALL_TEST_DIR}
    -DCONSUMER_DIR=${CMAKE_CURRENT_LIST_DIR}/consumer
    -DCACHE_FILE=${PROJECT_BINARY_DIR}/install-test-cache.cmake
    -DGENERATOR=${CMAKE_GENERATOR}
    -DPLUGIN_SUBDIR=${MVL_PLUGIN_SUBDIR}
    -DPLUGIN_FILE_NAME=${MVL_DYADFORM_FILE_NAME}
    "-DPYTHON=$<$<TARGET_EXISTS:dyadform-python>:${MVL_PYTHON}>"
    -DPYTHON_SUBDIR=${MVL_PYTHON_INSTALL_DIR}
    -DPYTHON_PRELOAD=${mvl_python_preload}
    -DEXAMPLE=${PROJECT_SOURCE_DIR}/examples/southern_women.csv
    -P ${CMAKE_CURRENT_LIST_DIR}/RunInstalledTree.cmake)
set_tests_properties(InstalledTree PROPERTIES TIMEOUT 600 LABELS install)

# The same consumer built by one compiler command with pkg-config's answer, as a project
# without CMake builds it; sanitized builds pass their sanitizers on.
find_program(MVL_PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(mvl_pc_extra "")
if(MVL_SANITIZE)
  list(JOIN MVL_SANITIZE "," mvl_pc_sanitizers)
  set(mvl_pc_extra "-fsanitize=${mvl_pc_sanitizers}")
endif()
add_test(NAME InstalledTreeByPkgConfig
  COMMAND ${CMAKE_COMMAND}
    -DBINARY_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test-pkg-config
    -DCONSUMER_DIR=${CMAKE_CURRENT_LIST_DIR}/consumer
    -DPKG_CONFIG=${MVL_PKG_CONFIG}
    -DCXX=${CMAKE_CXX_COMPILER}
    -DEXTRA_FLAGS=${mvl_pc_extra}
    -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
    -DVERSION=${PROJECT_VERSION}
    -P ${CMAKE_CURRENT_LIST_DIR}/RunPkgConfigConsumer.cmake)
set_tests_properties(InstalledTreeByPkgConfig PROPERTIES TIMEOUT 600 LABELS install)
