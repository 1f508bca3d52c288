# The dyadform command's end-to-end groups run by cli_tests.py on the built command (its
# unit suites are in tests/command/).
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR} cli cli_tests.py golden readback svg southern errors io)
