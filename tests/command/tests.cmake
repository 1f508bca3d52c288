# Unit suites of the command's pieces, linked to the command's library.
if(NOT TARGET dyadform)
  return()
endif()

mvl_add_command_tests(${CMAKE_CURRENT_LIST_DIR})
# The options' suite checks the README's table of options against the declarations.
target_compile_definitions(OptionsTest PRIVATE DYADFORM_README="${PROJECT_SOURCE_DIR}/README.md")
