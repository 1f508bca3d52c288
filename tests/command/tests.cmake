# Unit suites of the command's pieces, linked to the command's library.
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR} command "")
