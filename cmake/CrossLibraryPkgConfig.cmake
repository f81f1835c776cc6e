# Installs CrossLibrary.pc in <libdir>/pkgconfig, beside the CMake package in
# <libdir>/cmake/CrossLibrary. The file finds its prefix from its own place (pcfiledir), so
# an installation under any --prefix works.
file(RELATIVE_PATH CROSS_PC_PREFIX_FROM_PCDIR "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" CROSS_PC_PREFIX_FROM_PCDIR "${CROSS_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/CrossLibrary.pc.in ${CMAKE_CURRENT_BINARY_DIR}/CrossLibrary.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/CrossLibrary.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
