# Windows-only tests: the DLL's tables, the record layout against another
# build's, and two programs that use the DLL as applications do. Included
# from tests/CMakeLists.txt.
set(TARNO_WINDOWS_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(TARNO_DLL_IMPORTS KERNEL32.dll WS2_32.dll SETUPAPI.dll HID.dll msvcrt.dll)

add_test(NAME dll_exports_exactly_the_entry_points_and_imports_only_windows
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILE=$<TARGET_FILE:tarno>
          "-DALLOWED_IMPORTS=${TARNO_DLL_IMPORTS}" -DHEADER=${PROJECT_SOURCE_DIR}/include/tarno.h
          -DDEF=${TARNO_DEF_FILE}
          -P ${TARNO_WINDOWS_TESTS}/check_dll_tables.cmake)
if(TARGET tarno_cli)
  add_test(NAME tarno_exe_imports_only_windows_and_the_dll
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILE=$<TARGET_FILE:tarno_cli>
            "-DALLOWED_IMPORTS=${TARNO_DLL_IMPORTS};TARNO.CommandLibrary.dll"
            -P ${TARNO_WINDOWS_TESTS}/check_dll_tables.cmake)
  add_test(NAME tarno_exe_runs_a_simulated_info COMMAND tarno_cli --simulate info)
  set_tests_properties(tarno_exe_runs_a_simulated_info PROPERTIES PASS_REGULAR_EXPRESSION "serial_number")
  # The whole procedure in simulated real time (about 40 s), then the second
  # record.
  add_test(NAME tarno_exe_runs_a_simulated_measurement COMMAND tarno_cli --simulate measure -n 2)
  set_tests_properties(tarno_exe_runs_a_simulated_measurement
    PROPERTIES PASS_REGULAR_EXPRESSION "\n +2 +[0-9]+ +[0-9]" TIMEOUT 120)
endif()

# The installed tree: the DLL, its import libraries, the header, the tools.
if(TARNO_INSTALL)
  set(TARNO_INSTALLED_TOOLS "")
  foreach(tool tarno_cli tarno_sim)
    if(TARGET ${tool})
      list(APPEND TARNO_INSTALLED_TOOLS bin/$<TARGET_FILE_NAME:${tool}>)
    endif()
  endforeach()
  include(GNUInstallDirs)
  add_test(NAME windows_install_holds_the_dll_both_import_libraries_and_the_tools
    COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/installed
            -DLIBDIR=${CMAKE_INSTALL_LIBDIR} "-DTOOLS=${TARNO_INSTALLED_TOOLS}"
            -P ${TARNO_WINDOWS_TESTS}/check_windows_install.cmake)
endif()

# The record layout printer that the language bindings' tests use too.
add_executable(record_layout ${CMAKE_CURRENT_SOURCE_DIR}/c_api/record_layout.c)
target_include_directories(record_layout PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(record_layout PRIVATE ${TARNO_WARNINGS} -pedantic)
# TARNO_LAYOUT_REFERENCE: the record_layout.exe of another build (the x64
# build's, for the x86 build), whose layout this build's must match.
set(TARNO_LAYOUT_REFERENCE "" CACHE FILEPATH "record_layout.exe of the build to compare layouts with")
if(TARNO_LAYOUT_REFERENCE)
  add_test(NAME record_layout_matches_the_reference_build
    COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR} -DPROGRAM=$<TARGET_FILE:record_layout>
            -DREFERENCE=${TARNO_LAYOUT_REFERENCE} -P ${TARNO_WINDOWS_TESTS}/compare_layouts.cmake)
endif()

# As C#, LabVIEW and ctypes load it: LoadLibrary and GetProcAddress only.
add_executable(load_library_consumer ${TARNO_WINDOWS_TESTS}/load_library_consumer.c)
target_include_directories(load_library_consumer PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(load_library_consumer PRIVATE ${TARNO_WARNINGS})
add_dependencies(load_library_consumer tarno)
add_test(NAME load_library_consumer_runs_a_simulated_measurement COMMAND load_library_consumer)
set_tests_properties(load_library_consumer_runs_a_simulated_measurement
  PROPERTIES PASS_REGULAR_EXPRESSION "simulated measurement done" FAIL_REGULAR_EXPRESSION "FAILED")

# Freed with a simulated handle open, once and with a reload; with a TCP
# handle open; and freed before any handle, when it is unloaded.
add_executable(unload_library_consumer ${TARNO_WINDOWS_TESTS}/unload_library_consumer.c)
target_include_directories(unload_library_consumer PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(unload_library_consumer PRIVATE ${TARNO_WARNINGS})
target_link_libraries(unload_library_consumer PRIVATE ws2_32)
add_dependencies(unload_library_consumer tarno)
foreach(case IN ITEMS once:dll_stays_loaded_when_freed_with_a_simulated_handle_open
                      reload:dll_reloaded_after_a_free_keeps_its_handles_and_simulation_mode
                      tcp:dll_stays_loaded_when_freed_with_a_tcp_handle_open
                      unused:dll_that_opened_no_handle_is_unloaded_by_free_library)
  string(REPLACE ":" ";" case ${case})
  list(GET case 0 mode)
  list(GET case 1 name)
  add_test(NAME ${name} COMMAND unload_library_consumer ${mode})
  # The exit code counts: a crash after the last check must fail the case.
  set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "FAILED" TIMEOUT 120)
endforeach()

# Runs a Wine program against a tarno-sim started on a free port: the Linux
# one (TARNO_HOST_SIM), which a Wine program reaches on 127.0.0.1, or this
# build's tarno-sim.exe under Wine. PASS is what the output must show.
set(TARNO_HOST_SIM "" CACHE FILEPATH "tarno-sim built for the machine that runs Wine")
function(tarno_add_sim_test name sim pass)
  add_test(NAME ${name}
    COMMAND bash ${TARNO_WINDOWS_TESTS}/run_with_tarno_sim.sh ${sim} ${CMAKE_CROSSCOMPILING_EMULATOR} ${ARGN})
  set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${pass}" FAIL_REGULAR_EXPRESSION "FAILED"
                                          TIMEOUT 120)
endfunction()
set(TARNO_SIMS)
if(TARNO_HOST_SIM)
  list(APPEND TARNO_SIMS tarno_sim)
endif()
if(TARGET tarno_sim)
  list(APPEND TARNO_SIMS tarno_sim_exe)
endif()
set(tarno_sim_path ${TARNO_HOST_SIM})
set(tarno_sim_exe_path $<TARGET_FILE:tarno_sim>)

if(TARGET tarno_cli AND TARNO_HOST_SIM)
  tarno_add_sim_test(tarno_exe_reads_info_from_tarno_sim ${TARNO_HOST_SIM} "serial_number +TS0001"
                     $<TARGET_FILE:tarno_cli> --host @HOST@ --port @PORT@ info)
endif()
if(TARGET tarno_sim)
  add_test(NAME tarno_sim_exe_imports_only_windows
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILE=$<TARGET_FILE:tarno_sim>
            "-DALLOWED_IMPORTS=${TARNO_DLL_IMPORTS}" -P ${TARNO_WINDOWS_TESTS}/check_dll_tables.cmake)
  tarno_add_sim_test(load_library_consumer_round_trip_to_tarno_sim_exe $<TARGET_FILE:tarno_sim>
                     "round trip done" $<TARGET_FILE:load_library_consumer>)
endif()

# Linked through the MinGW import library, and through the MSVC one; each
# talks to every tarno-sim there is.
foreach(import IN ITEMS mingw msvc)
  add_executable(linked_consumer_${import} ${TARNO_WINDOWS_TESTS}/linked_consumer.c)
  target_compile_options(linked_consumer_${import} PRIVATE ${TARNO_WARNINGS})
  target_include_directories(linked_consumer_${import} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  if(import STREQUAL "mingw")
    target_link_libraries(linked_consumer_${import} PRIVATE tarno)
  else()
    add_dependencies(linked_consumer_${import} tarno)
    target_link_libraries(linked_consumer_${import} PRIVATE ${TARNO_MSVC_IMPORT_LIBRARY})
  endif()
  foreach(sim IN LISTS TARNO_SIMS)
    tarno_add_sim_test(linked_consumer_${import}_round_trip_to_${sim} ${${sim}_path} "round trip done"
                       $<TARGET_FILE:linked_consumer_${import}>)
  endforeach()
endforeach()

# A TCP handle left open across the application's TARNO_Release.
add_executable(open_handle_across_release ${TARNO_WINDOWS_TESTS}/open_handle_across_release.c)
target_compile_options(open_handle_across_release PRIVATE ${TARNO_WARNINGS})
target_include_directories(open_handle_across_release PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(open_handle_across_release PRIVATE tarno)
if(TARNO_HOST_SIM)
  tarno_add_sim_test(open_handle_across_release_keeps_its_connection ${TARNO_HOST_SIM}
                     "release with an open handle done" $<TARGET_FILE:open_handle_across_release>)
endif()

# Cases that Wine cannot run as Windows does; only when Wine runs the tests.
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${TARNO_WINDOWS_TESTS}/wine_gaps.cmake)
endif()

# A COM port under Wine: COM5 of the prefix mapped onto a pseudo-terminal with
# a scripted instrument (or tarno-sim) on its other end.
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(TARNO_COM_PORT_RUNNER ${Python3_EXECUTABLE} ${TARNO_WINDOWS_TESTS}/run_with_com_port.py)
  add_executable(test_com_port ${TARNO_WINDOWS_TESTS}/com_port_test.cpp)
  target_link_libraries(test_com_port PRIVATE tarno_test_support GTest::gtest_main)
  target_compile_options(test_com_port PRIVATE ${TARNO_WARNINGS})
  # One process for all cases: they share the one port and its instrument.
  add_test(NAME com_port_under_wine COMMAND ${TARNO_COM_PORT_RUNNER} ${CMAKE_CROSSCOMPILING_EMULATOR}
                                            $<TARGET_FILE:test_com_port>)
  if(TARGET tarno_cli AND TARNO_HOST_SIM)
    add_test(NAME tarno_exe_serial_info_under_wine
      COMMAND ${TARNO_COM_PORT_RUNNER} --sim ${TARNO_HOST_SIM} ${CMAKE_CROSSCOMPILING_EMULATOR}
              $<TARGET_FILE:tarno_cli> --serial COM5 info)
    set_tests_properties(tarno_exe_serial_info_under_wine PROPERTIES PASS_REGULAR_EXPRESSION "serial_number")
  endif()
  # Both map COM5 of the one prefix.
  set_tests_properties(com_port_under_wine PROPERTIES RESOURCE_LOCK wine_com5 TIMEOUT 120)
  if(TEST tarno_exe_serial_info_under_wine)
    set_tests_properties(tarno_exe_serial_info_under_wine PROPERTIES RESOURCE_LOCK wine_com5 TIMEOUT 120)
  endif()
endif()

# The TCP scenarios against a scripted Winsock peer, and the simulation mode,
# as an application linked to the DLL sees them.
add_executable(dll_scenarios_consumer ${TARNO_WINDOWS_TESTS}/dll_scenarios_consumer.c)
target_compile_options(dll_scenarios_consumer PRIVATE ${TARNO_WARNINGS})
target_include_directories(dll_scenarios_consumer PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(dll_scenarios_consumer PRIVATE tarno ws2_32)
add_test(NAME dll_tcp_scenarios_give_the_documented_results COMMAND dll_scenarios_consumer)
set_tests_properties(dll_tcp_scenarios_give_the_documented_results
  PROPERTIES PASS_REGULAR_EXPRESSION "TCP scenarios done" FAIL_REGULAR_EXPRESSION "FAILED" TIMEOUT 120)
add_test(NAME dll_simulation_scenarios_give_the_documented_results COMMAND dll_scenarios_consumer simulate)
set_tests_properties(dll_simulation_scenarios_give_the_documented_results
  PROPERTIES PASS_REGULAR_EXPRESSION "simulation scenarios done" FAIL_REGULAR_EXPRESSION "FAILED" TIMEOUT 120)
add_test(NAME dll_starts_and_cleans_up_winsock_as_documented COMMAND dll_scenarios_consumer winsock)
set_tests_properties(dll_starts_and_cleans_up_winsock_as_documented
  PROPERTIES PASS_REGULAR_EXPRESSION "Winsock lifecycle done" FAIL_REGULAR_EXPRESSION "FAILED" TIMEOUT 120)

include(${TARNO_WINDOWS_TESTS}/msvc_linker_tests.cmake)
include(${TARNO_WINDOWS_TESTS}/version_info_tests.cmake)
include(${TARNO_WINDOWS_TESTS}/library_name_tests.cmake)
include(${TARNO_WINDOWS_TESTS}/help_text_tests.cmake)
