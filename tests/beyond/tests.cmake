# Unit suites of the pieces of the command's table and result options (--split,
# --edges/--aggregate, --project, --node-attr): tests/beyond/*Test.cpp, linked to the
# command's library. Their end-to-end tests are in tests/command/e2e.
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR})
