# Tests of the command's table and result options (--split, --edges/--aggregate,
# --project, --node-attr): the end-to-end groups run by beyond_tests.py (their unit
# suites are in tests/command/).
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR} beyond beyond_tests.py split merge project attributes networkx errors)
