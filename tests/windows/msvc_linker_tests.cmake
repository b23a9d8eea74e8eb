# An application built by an MSVC-style toolchain: clang for the MSVC target
# and lld-link with its defaults, against the MSVC import library. Included
# from windows_tests.cmake.
find_program(TARNO_CLANG NAMES clang-14 clang REQUIRED)
find_program(TARNO_LLD_LINK NAMES lld-link-14 lld-link REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TARNO_MSVC_TRIPLE x86_64-pc-windows-msvc)
else()
  set(TARNO_MSVC_TRIPLE i686-pc-windows-msvc)
endif()
add_test(NAME msvc_style_linker_takes_the_import_library_with_its_defaults
  COMMAND ${CMAKE_COMMAND} -DCLANG=${TARNO_CLANG} -DLLD_LINK=${TARNO_LLD_LINK} -DDLLTOOL=${TARNO_DLLTOOL}
          -DTRIPLE=${TARNO_MSVC_TRIPLE} -DSOURCE=${TARNO_WINDOWS_TESTS}/msvc_linked_consumer.c
          -DINCLUDE=${PROJECT_SOURCE_DIR}/include -DIMPORT_LIBRARY=${TARNO_MSVC_IMPORT_LIBRARY}
          -DDLL=$<TARGET_FILE:tarno> -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/msvc_linked_consumer
          -P ${TARNO_WINDOWS_TESTS}/link_with_lld_link.cmake)
set_tests_properties(msvc_style_linker_takes_the_import_library_with_its_defaults
  PROPERTIES PASS_REGULAR_EXPRESSION "msvc-linked consumer done" FAIL_REGULAR_EXPRESSION "FAILED" TIMEOUT 120)
