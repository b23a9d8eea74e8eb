# Read by ctest after the discovered test lists: cases that must not run
# beside others, because they rely on a pseudo-terminal number staying free
# once it has been released.
set_tests_properties(OpenByName.APseudoTerminalThatHasGoneNoLongerOpens PROPERTIES RUN_SERIAL TRUE)
