# Windows build of the library: TARNO.CommandLibrary.dll with no "lib" prefix,
# its MinGW import library (.dll.a), an MSVC import library (.lib) made by
# llvm-dlltool from the .def, and runtimes linked in statically so that the
# DLL needs nothing beyond Windows' own DLLs.

set(TARNO_WINDOWS_LIBRARIES ws2_32 setupapi hid)
target_link_libraries(tarno PRIVATE ${TARNO_WINDOWS_LIBRARIES})
target_link_libraries(tarno_static PUBLIC ${TARNO_WINDOWS_LIBRARIES})
target_compile_definitions(tarno_static INTERFACE TARNO_STATIC_LIBRARY)
set_target_properties(tarno PROPERTIES PREFIX "" IMPORT_PREFIX "")

set(TARNO_DEF_FILE ${CMAKE_CURRENT_SOURCE_DIR}/src/api/windows/TARNO.CommandLibrary.def)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TARNO_DLLTOOL_MACHINE i386:x86-64)
else()
  set(TARNO_DLLTOOL_MACHINE i386)
endif()
# llvm-dlltool writes the short import members that Microsoft's lib.exe
# writes: MSVC-style linkers take them with /SAFESEH (binutils' dlltool
# writes x86 objects without the SafeSEH mark, which they refuse), and the
# members are named after the DLL, not after the build folder.
find_program(TARNO_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
# Beside the MinGW import library.
set(TARNO_MSVC_IMPORT_LIBRARY ${CMAKE_CURRENT_BINARY_DIR}/TARNO.CommandLibrary.lib)
add_custom_command(TARGET tarno POST_BUILD
  COMMAND ${TARNO_DLLTOOL} -m ${TARNO_DLLTOOL_MACHINE} -d ${TARNO_DEF_FILE}
          -D $<TARGET_FILE_NAME:tarno> -l ${TARNO_MSVC_IMPORT_LIBRARY}
  BYPRODUCTS ${TARNO_MSVC_IMPORT_LIBRARY}
  COMMENT "MSVC import library TARNO.CommandLibrary.lib"
  VERBATIM)
set_property(TARGET tarno APPEND PROPERTY LINK_DEPENDS ${TARNO_DEF_FILE})

include(${CMAKE_CURRENT_LIST_DIR}/windows-version-info.cmake)
tarno_add_version_info(tarno "Host-side command library of the TARNO gas analyser")
