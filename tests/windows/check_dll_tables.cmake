# Reads a PE file's tables with objdump -p and fails unless
#  - it imports from no DLL outside ALLOWED_IMPORTS (names, any letter case);
#  - when HEADER is given, it exports exactly the entry points that HEADER
#    declares (TARNO_API ... TARNO_CALL name: the specified ones and the
#    extensions in their section, see ../c_api/entry_points.cmake),
#    undecorated, and DEF lists the same names.
cmake_policy(VERSION 3.16)
execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${FILE}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "no import table in ${FILE}")
endif()
string(TOUPPER "${ALLOWED_IMPORTS}" allowed)
foreach(entry ${imports})
  string(REGEX REPLACE "^DLL Name: *" "" dll "${entry}")
  string(TOUPPER "${dll}" dll)
  if(NOT dll IN_LIST allowed)
    message(FATAL_ERROR "${FILE} depends on ${dll}, outside ${ALLOWED_IMPORTS}")
  endif()
endforeach()
message(STATUS "imports: ${imports}")

if(NOT HEADER)
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../c_api/header_entry_points.cmake)
set(expected ${header_entry_points})

# The export table: "[   0] Name" lines after "[Ordinal/Name Pointer] Table".
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
if(start EQUAL -1)
  message(FATAL_ERROR "no export table in ${FILE}")
endif()
string(SUBSTRING "${dump}" ${start} -1 table)
string(FIND "${table}" "\n" first_line_end)
string(SUBSTRING "${table}" ${first_line_end} -1 table)
string(REGEX REPLACE "\n[ \t]*\n.*" "" table "${table}")
# Brackets would group list elements: make "[   0] Name" read "<   0> Name".
string(REPLACE "[" "<" table "${table}")
string(REPLACE "]" ">" table "${table}")
string(REGEX MATCHALL ">[ \t]+[^ \t\r\n]+" rows "${table}")
set(exported)
foreach(row ${rows})
  string(REGEX REPLACE "^>[ \t]+" "" name "${row}")
  list(APPEND exported ${name})
endforeach()
list(SORT exported)

file(STRINGS ${DEF} def_lines REGEX "^[ \t]+[A-Za-z_]")
set(listed)
foreach(line ${def_lines})
  string(STRIP "${line}" name)
  list(APPEND listed ${name})
endforeach()
list(SORT listed)

list(LENGTH expected count)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exports of ${FILE} differ from the header's ${count} entry points:\n"
                      "exported: ${exported}\ndeclared: ${expected}")
endif()
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "${DEF} differs from the header's entry points:\n"
                      "listed: ${listed}\ndeclared: ${expected}")
endif()
message(STATUS "${count} undecorated exports, as declared and listed in the .def")
