# Install rules, the pkg-config file, the CMake package and the Debian package.
#
#   <prefix>/include/tarno.h
#   <libdir>/libTARNO.CommandLibrary.so -> .so.0 -> .so.0.1.0  (DLL in bin/ and
#                                         import libraries, .dll.a and .lib,
#                                         in lib/ on Windows)
#   <libdir>/pkgconfig/TARNO.CommandLibrary.pc
#   <libdir>/cmake/TARNO/TARNOConfig*.cmake, TARNOTargets*.cmake
#   <bindir>/tarno, tarno-sim
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARNO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TARNO)
set(TARNO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(NOT WIN32)
  set_target_properties(tarno PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
set_target_properties(tarno PROPERTIES EXPORT_NAME CommandLibrary PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/tarno.h)

install(TARGETS tarno EXPORT TARNOTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# MSVC's import library, made beside MinGW's (cmake/windows-library.cmake).
if(WIN32)
  install(FILES ${TARNO_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()

# The tools find the library next to them in the install tree when it is not
# in a directory the run-time linker searches anyway.
foreach(tool tarno_cli tarno_sim)
  if(NOT TARGET ${tool})
    continue()
  endif()
  if(NOT WIN32 AND NOT APPLE)
    set(libdir ${CMAKE_INSTALL_FULL_LIBDIR})
    if(NOT libdir IN_LIST CMAKE_C_IMPLICIT_LINK_DIRECTORIES)
      file(RELATIVE_PATH to_libdir ${CMAKE_INSTALL_FULL_BINDIR} ${libdir})
      set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libdir}")
    endif()
  endif()
  install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endforeach()

# CMake package: find_package(TARNO CONFIG) gives TARNO::CommandLibrary.
install(EXPORT TARNOTargets NAMESPACE TARNO:: DESTINATION ${TARNO_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TARNOConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TARNOConfig.cmake INSTALL_DESTINATION ${TARNO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TARNOConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TARNOConfig.cmake ${PROJECT_BINARY_DIR}/TARNOConfigVersion.cmake
  DESTINATION ${TARNO_CMAKE_DIR} COMPONENT development)

# pkg-config file, written when installing so that it names the prefix
# actually installed to (cmake --install --prefix DIR), not the configured one.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(TARNO_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    # Escaped once more: expanded again when the install code runs.
    set(TARNO_PC_${kind} "\\\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
install(CODE "
  set(TARNO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(TARNO_PC_LIBDIR \"${TARNO_PC_LIBDIR}\")
  set(TARNO_PC_INCLUDEDIR \"${TARNO_PC_INCLUDEDIR}\")
  set(TARNO_PC_VERSION \"${PROJECT_VERSION}\")
  string(MD5 staging \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(staging \"${PROJECT_BINARY_DIR}/pkgconfig/\${staging}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/TARNO.CommandLibrary.pc.in\"
                 \"\${staging}/TARNO.CommandLibrary.pc\" @ONLY)
  file(INSTALL \"\${staging}/TARNO.CommandLibrary.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${TARNO_PKGCONFIG_DIR}\")
" COMPONENT development)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(${CMAKE_CURRENT_LIST_DIR}/DebianPackage.cmake)
endif()
