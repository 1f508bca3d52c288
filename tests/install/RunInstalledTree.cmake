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
mvl_step("run the consumer" ${build}/marvola-consumer)

# The Python package, imported from the installed tree alone, finds the installed plugin.
if(PYTHON)
  set(python_env PYTHONPATH=${prefix}/${PYTHON_SUBDIR} PYTHONDONTWRITEBYTECODE=1 --unset=MARVOLA_PLUGIN_PATH)
  if(PYTHON_PRELOAD)
    list(APPEND python_env LD_PRELOAD=${PYTHON_PRELOAD} ASAN_OPTIONS=detect_leaks=0)
  endif()
  mvl_step("import the installed Python package" ${CMAKE_COMMAND} -E env ${python_env} ${PYTHON} -c
    "import dyadform, os, sys; prefix = os.path.realpath(sys.argv[1]); \
assert os.path.realpath(dyadform.__file__).startswith(prefix), dyadform.__file__; \
assert all(os.path.realpath(d).startswith(prefix) for d in dyadform._core.plugin_directories()), dyadform._core.plugin_directories(); \
g = dyadform.read_csv(sys.argv[2]); assert g.part_sizes == (18, 14), g"
    ${prefix} ${EXAMPLE})
endif()
