# Installs the build tree at BINARY_DIR under WORK_DIR/prefix, checks that the manual
# and the completions are where man and the shells look, and builds the consumer's
# main.cpp as a project without CMake would: one compiler command with what
# `pkg-config --cflags --libs marvola` answers, the plugin's place from the package's
# plugindir. Then runs it. Every step's output is shown when it fails.
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(mvl_step what)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT" "COMMAND")
  execute_process(COMMAND ${ARG_COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}\n${errors}")
  endif()
  message(STATUS "${what}: ok ${output}")
  if(ARG_OUTPUT)
    set(${ARG_OUTPUT} "${output}" PARENT_SCOPE)
  endif()
endfunction()

mvl_step("install" COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})

# The manual and the completions where man and each shell look under a prefix.
foreach(file share/man/man1/dyadform.1 share/bash-completion/completions/dyadform share/zsh/site-functions/_dyadform
             share/fish/vendor_completions.d/dyadform.fish)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "${file} is not installed under ${prefix}")
  endif()
endforeach()

# Only the installed tree's file, whatever else the machine has.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
mvl_step("pkg-config --modversion" COMMAND ${PKG_CONFIG} --modversion marvola OUTPUT version)
if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "marvola.pc says version ${version}, the build is ${VERSION}")
endif()
mvl_step("pkg-config --cflags --libs" COMMAND ${PKG_CONFIG} --cflags --libs marvola OUTPUT flags)
mvl_step("pkg-config --variable=plugindir" COMMAND ${PKG_CONFIG} --variable=plugindir marvola OUTPUT plugins)
mvl_step("pkg-config --variable=libdir" COMMAND ${PKG_CONFIG} --variable=libdir marvola OUTPUT libdir)
file(REAL_PATH ${plugins} plugins)
if(NOT EXISTS ${plugins}/libdyadform-4.8.0.so)
  message(FATAL_ERROR "plugindir ${plugins} holds no libdyadform-4.8.0.so")
endif()

separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
set(program ${WORK_DIR}/marvola-consumer)
# The core is not where the loader looks by itself: the program carries its folder, as
# a user adds it, -Wl,-rpath,$(pkg-config --variable=libdir marvola).
mvl_step("compile and link with pkg-config's flags"
  COMMAND ${CXX} -std=c++17 ${extra} ${CONSUMER_DIR}/main.cpp -o ${program}
          "-DMVL_CONSUMER_PLUGIN=\"${plugins}/libdyadform-4.8.0.so\"" ${flags} -Wl,-rpath,${libdir})
mvl_step("run the consumer" COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${program})
