# Installs the Windows build into PREFIX (emptied first) and fails unless the
# DLL and the tools are in bin/, both import libraries (MinGW's .dll.a and
# MSVC's .lib) in LIBDIR, and the header in include/.
cmake_policy(VERSION 3.16)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()
set(expected bin/TARNO.CommandLibrary.dll ${LIBDIR}/TARNO.CommandLibrary.dll.a
    ${LIBDIR}/TARNO.CommandLibrary.lib include/tarno.h ${LIBDIR}/pkgconfig/TARNO.CommandLibrary.pc
    ${LIBDIR}/cmake/TARNO/TARNOConfig.cmake ${TOOLS})
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
