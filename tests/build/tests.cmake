# Every ELF file of the build tree is read back for where it asks the loader to look: an
# empty or relative entry in its RUNPATH (or RPATH) is taken from the current directory,
# so running a built program from a folder holding a crafted library would run that
# library's code.
find_program(MVL_READELF NAMES readelf DOC "readelf of binutils, to read the built files' RUNPATH")
if(MVL_READELF)
  add_test(NAME BuildTreeRunpath
    COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${PROJECT_BINARY_DIR} -DREADELF=${MVL_READELF}
      -P ${CMAKE_CURRENT_LIST_DIR}/CheckRunpath.cmake)
  set_tests_properties(BuildTreeRunpath PROPERTIES LABELS build)
else()
  message(WARNING "readelf not found: the build tree's RUNPATH is not checked (make deps installs binutils)")
endif()
