# Tests of the command's table and result options (--split, --edges/--aggregate,
# --project, --node-attr): unit suites of their pieces (tests/beyond/*Test.cpp, linked
# to the command's library) and the end-to-end groups run by beyond_tests.py.
if(NOT TARGET dyadform)
  return()
endif()

file(GLOB beyond_unit_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Test.cpp)
foreach(source IN LISTS beyond_unit_sources)
  get_filename_component(suite ${source} NAME_WE)
  add_executable(${suite} ${source})
  target_link_libraries(${suite} PRIVATE dyadform-tool-lib GTest::gtest GTest::gtest_main)
  mvl_target_warnings(${suite})
  gtest_discover_tests(${suite} DISCOVERY_TIMEOUT 60)
endforeach()

set(MVL_PYTHON /usr/bin/python3)
foreach(group split merge project attributes networkx errors)
  add_test(NAME beyond.${group}
    COMMAND ${MVL_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/beyond_tests.py --binary $<TARGET_FILE:dyadform> --group ${group})
  set_tests_properties(beyond.${group} PROPERTIES TIMEOUT 300)
endforeach()
