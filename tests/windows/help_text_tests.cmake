# The tools' help texts name Windows' own interrupts (Ctrl-C, Ctrl-Break, a
# closed console window), not POSIX signals. Included from windows_tests.cmake.
foreach(tool IN ITEMS tarno_cli tarno_sim)
  if(TARGET ${tool})
    add_test(NAME ${tool}_help_names_the_windows_interrupts COMMAND ${tool} --help)
    set_tests_properties(${tool}_help_names_the_windows_interrupts
      PROPERTIES PASS_REGULAR_EXPRESSION "Ctrl-Break[^\n]*\n?[^\n]*console window" FAIL_REGULAR_EXPRESSION "SIG[A-Z]+")
  endif()
endforeach()
