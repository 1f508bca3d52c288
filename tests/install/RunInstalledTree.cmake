# Installs the build tree at BINARY_DIR under WORK_DIR/prefix, builds the consumer
# project against it and runs it. Every step's output is shown when it fails.
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/consumer-build)
file(REMOVE_RECURSE ${WORK_DIR})

function(mvl_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  message(STATUS "${what}: ok")
endfunction()

mvl_step("install" ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})

set(plugin ${prefix}/${PLUGIN_SUBDIR}/${PLUGIN_FILE_NAME})
if(NOT EXISTS ${plugin})
  message(FATAL_ERROR "the plugin is not installed at ${plugin}")
endif()

mvl_step("configure the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} -G ${GENERATOR}
  -C ${CACHE_FILE} -DCMAKE_PREFIX_PATH=${prefix} -DMVL_EXPECTED_PREFIX=${prefix})
mvl_step("build the consumer" ${CMAKE_COMMAND} --build ${build})
# As its user starts it: the loader finds the core through the program's own RUNPATH,
# which CMake gives a program of a build tree, and through nothing else.
mvl_step("run the consumer" ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${build}/marvola-consumer)

