# Tests of the command's table and result options (--split, --edges/--aggregate,
# --project, --node-attr): unit suites of their pieces (tests/beyond/*Test.cpp, linked
# to the command's library) and the end-to-end groups run by beyond_tests.py.
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR} beyond beyond_tests.py split merge project attributes networkx errors)
