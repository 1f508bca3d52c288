# Unit suites of the dyadform command's pieces (tests/command/*Test.cpp, linked to the
# command's library). Its end-to-end tests are in tests/command/e2e.
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR})
# The options' suite checks the README's table of options against the declarations.
target_compile_definitions(OptionsTest PRIVATE DYADFORM_README="${PROJECT_SOURCE_DIR}/README.md")
