# The dyadform command's tests: unit suites of its pieces (tests/cli/*Test.cpp, linked to
# the command's library) and the end-to-end groups run by cli_tests.py on the built
# command.
if(NOT TARGET dyadform)
  return()
endif()

file(GLOB cli_unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Test.cpp)
foreach(source IN LISTS cli_unit_sources)
  get_filename_component(suite ${source} NAME_WE)
  add_executable(${suite} ${source})
  target_link_libraries(${suite} PRIVATE dyadform-tool-lib GTest::gtest GTest::gtest_main)
  mvl_target_warnings(${suite})
  gtest_discover_tests(${suite} DISCOVERY_TIMEOUT 60)
endforeach()

set(MVL_PYTHON /usr/bin/python3)
foreach(group golden readback svg southern errors io)
  add_test(NAME cli.${group}
    COMMAND ${MVL_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/cli_tests.py --binary $<TARGET_FILE:dyadform> --group ${group})
  set_tests_properties(cli.${group} PROPERTIES TIMEOUT 300)
endforeach()
