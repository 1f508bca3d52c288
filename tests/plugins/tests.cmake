# Plugin libraries made for the loader's tests, built into a directory of their own so
# that no host takes them for shipped plugins. Beside them: a file that bears a
# library's name but is text, a directory with such a name, and a file the loader must
# skip.
set(MVL_TEST_PLUGIN_DIR ${PROJECT_BINARY_DIR}/test-plugins)

function(mvl_test_plugin target output source)
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/${source})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output}
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${MVL_TEST_PLUGIN_DIR})
  target_link_libraries(${target} PRIVATE Marvola::core)
  mvl_target_warnings(${target})
endfunction()

# Registers the algorithm "Echo", which copies what it was given into its parameter set.
mvl_test_plugin(mvltest-echo-plugin mvltest-echo EchoPlugin.cpp)
# Registers a second "Echo" (to be refused) and "Twin".
mvl_test_plugin(mvltest-second-plugin mvltest-second SecondPlugin.cpp)
# Needs a symbol nobody defines, so the loader refuses it.
mvl_test_plugin(mvltest-unresolved-plugin mvltest-unresolved UnresolvedPlugin.cpp)

file(WRITE ${MVL_TEST_PLUGIN_DIR}/libmvltest-text.so "This text only bears a library's name.\n")
file(WRITE ${MVL_TEST_PLUGIN_DIR}/README "Not a plugin library: the loader skips this file.\n")
file(MAKE_DIRECTORY ${MVL_TEST_PLUGIN_DIR}/libmvltest-directory.so)

if(TARGET PluginListerTest)
  add_dependencies(PluginListerTest mvltest-echo-plugin mvltest-second-plugin mvltest-unresolved-plugin)
  target_compile_definitions(PluginListerTest PRIVATE MVL_TEST_PLUGIN_DIR="${MVL_TEST_PLUGIN_DIR}")
endif()
