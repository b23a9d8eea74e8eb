# The name an application passes to LoadLibrary: the bare
# "TARNO.CommandLibrary" fails, "TARNO.CommandLibrary.dll" loads. Included
# from windows_tests.cmake.
add_executable(library_name_consumer ${TARNO_WINDOWS_TESTS}/library_name_consumer.c)
target_include_directories(library_name_consumer PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(library_name_consumer PRIVATE ${TARNO_WARNINGS})
add_dependencies(library_name_consumer tarno)
add_test(NAME load_library_needs_the_dll_extension_of_a_dotted_name COMMAND library_name_consumer)
set_tests_properties(load_library_needs_the_dll_extension_of_a_dotted_name
  PROPERTIES PASS_REGULAR_EXPRESSION "library names checked" FAIL_REGULAR_EXPRESSION "FAILED")
