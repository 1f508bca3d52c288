# Unit suites of the dyadform command's pieces (tests/command/*Test.cpp, linked to the
# command's library). Its end-to-end tests are in tests/command/e2e.
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR})
