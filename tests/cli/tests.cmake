# The dyadform command's tests: unit suites of its pieces (tests/cli/*Test.cpp, linked to
# the command's library) and the end-to-end groups run by cli_tests.py on the built
# command.
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR} cli cli_tests.py golden readback svg southern errors io)
