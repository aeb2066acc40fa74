# cmake --install: the headers, the library, a CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS rip EXPORT ripTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/rip DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ripTargets NAMESPACE rip:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/rip)

configure_package_config_file(cmake/ripConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ripConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/rip)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ripConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ripConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/ripConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/rip)

# rip.pc names its prefix relative to its own folder, so it holds at any --prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(FATAL_ERROR "rip.pc needs the library and include folders relative to the prefix")
endif()
file(RELATIVE_PATH RIP_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" RIP_PC_TO_PREFIX "${RIP_PC_TO_PREFIX}")
configure_file(cmake/rip.pc.in ${CMAKE_CURRENT_BINARY_DIR}/rip.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/rip.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
