# The version resource of the DLL and of each tool, read back with
# GetFileVersionInfo. Included from windows_tests.cmake.
add_executable(version_info_check ${TARNO_WINDOWS_TESTS}/version_info_check.c)
target_compile_options(version_info_check PRIVATE ${TARNO_WARNINGS})
target_link_libraries(version_info_check PRIVATE version)
foreach(target IN ITEMS tarno tarno_cli tarno_sim)
  if(TARGET ${target})
    add_test(NAME ${target}_carries_a_version_resource
      COMMAND version_info_check $<TARGET_FILE:${target}> ${PROJECT_VERSION} $<TARGET_FILE_NAME:${target}>)
    set_tests_properties(${target}_carries_a_version_resource
      PROPERTIES PASS_REGULAR_EXPRESSION "version resource checked" FAIL_REGULAR_EXPRESSION "FAILED")
  endif()
endforeach()
