# Run by `cmake --install` before the Python package is installed, once the prefix is
# known: sets MVL_PYTHON_PACKAGE_DIR, the package's folder under CMAKE_INSTALL_PREFIX.
# That is MVL_PYTHON_INSTALL_DIR when given, else where MVL_PYTHON reads packages for the
# prefix (python_package_dir.py beside this file). DESTDIR is not part of the prefix: a
# staged tree gets the folder of the prefix it is made for.
if(MVL_PYTHON_INSTALL_DIR)
  set(MVL_PYTHON_PACKAGE_DIR ${MVL_PYTHON_INSTALL_DIR})
else()
  execute_process(COMMAND ${MVL_PYTHON} ${MVL_PYTHON_PACKAGE_DIR_SCRIPT} ${CMAKE_INSTALL_PREFIX}
                  OUTPUT_VARIABLE MVL_PYTHON_PACKAGE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  # The compiled module finds the libraries by a way from its folder fixed when it was
  # built, for the layout under the configured prefix.
  file(RELATIVE_PATH built_for /prefix/${MVL_PYTHON_CONFIGURED_LAYOUT}/dyadform /prefix/${MVL_LIBDIR})
  file(RELATIVE_PATH needed /prefix/${MVL_PYTHON_PACKAGE_DIR}/dyadform /prefix/${MVL_LIBDIR})
  if(NOT needed STREQUAL built_for)
    message(FATAL_ERROR "the Python package would go to ${CMAKE_INSTALL_PREFIX}/${MVL_PYTHON_PACKAGE_DIR}, "
                        "from where its module, built for ${MVL_PYTHON_CONFIGURED_LAYOUT}, would not find "
                        "${CMAKE_INSTALL_PREFIX}/${MVL_LIBDIR}; configure with "
                        "-DMVL_PYTHON_INSTALL_DIR=${MVL_PYTHON_PACKAGE_DIR}")
  endif()
endif()
message(STATUS "The Python package goes to ${CMAKE_INSTALL_PREFIX}/${MVL_PYTHON_PACKAGE_DIR}")
