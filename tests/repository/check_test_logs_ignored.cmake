# Fails when a test or fuzzing log is tracked, or when one written into the
# tree would not be ignored.
find_package(Git QUIET)
if(NOT GIT_FOUND OR NOT EXISTS "${SOURCE_DIR}/.git")
  message(STATUS "not a git checkout: nothing to check")
  return()
endif()
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} ls-files -- "*.log" "Testing/*"
                OUTPUT_VARIABLE tracked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-files failed")
endif()
if(NOT tracked STREQUAL "")
  message(FATAL_ERROR "tracked test logs:\n${tracked}")
endif()
set(samples tsan.log build-tsan/LastTest.log Testing/Temporary/LastTest.log
            tests/fuzz/list_text.log crash-0123abcd leak-0123abcd timeout-0123abcd)
foreach(sample ${samples})
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} check-ignore -q --no-index ${sample}
                  RESULT_VARIABLE ignored)
  if(NOT ignored EQUAL 0)
    message(FATAL_ERROR "not ignored: ${sample}")
  endif()
endforeach()
list(LENGTH samples count)
message(STATUS "no test log tracked; ${count} sample log paths ignored")
