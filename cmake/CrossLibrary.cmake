# cross_library(NAME DIR [DEPS ...]): a static library of every .cpp in DIR, its headers
# installed under include/CrossLibrary/<folder>, exported for the installed package.
function(cross_library name dir)
  cmake_parse_arguments(CL "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${dir}/*.h)
  add_library(${name} STATIC ${srcs} ${hdrs})
  add_library(CrossLibrary::${name} ALIAS ${name})
  get_filename_component(folder ${dir} NAME)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${dir}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/CrossLibrary/${folder}>)
  target_link_libraries(${name} PUBLIC ${CL_DEPS})
  install(TARGETS ${name} EXPORT ${CROSS_EXPORT} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${hdrs} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/CrossLibrary/${folder})
endfunction()
