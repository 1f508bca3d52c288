# Installs the headers, the core library with a CMake package (find_package(Marvola)
# gives Marvola::core) and a pkg-config file (marvola.pc), the plugin under
# lib/marvola/plugins and the command.
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/marvola DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS marvola-core EXPORT MarvolaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS dyadform-plugin LIBRARY DESTINATION ${MVL_PLUGIN_SUBDIR})
if(TARGET dyadform)
  install(TARGETS dyadform RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(MVL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Marvola)
install(EXPORT MarvolaTargets NAMESPACE Marvola:: DESTINATION ${MVL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/MarvolaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/MarvolaConfig.cmake INSTALL_DESTINATION ${MVL_CMAKE_DIR}
  PATH_VARS MVL_PLUGIN_SUBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MarvolaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MarvolaConfig.cmake ${PROJECT_BINARY_DIR}/MarvolaConfigVersion.cmake
  DESTINATION ${MVL_CMAKE_DIR})

# pkg-config finds marvola.pc in LIBDIR/pkgconfig; its paths are relative to that folder.
set(MVL_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH MVL_PC_TO_PREFIX /${MVL_PC_DIR} /)
string(REGEX REPLACE "/$" "" MVL_PC_TO_PREFIX "${MVL_PC_TO_PREFIX}")
set(MVL_PC_PRIVATE_LIBS "")
if(CMAKE_DL_LIBS)
  set(MVL_PC_PRIVATE_LIBS "-l${CMAKE_DL_LIBS}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/marvola.pc.in ${PROJECT_BINARY_DIR}/marvola.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/marvola.pc DESTINATION ${MVL_PC_DIR})
