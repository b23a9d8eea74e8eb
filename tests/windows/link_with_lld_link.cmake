# Compiles msvc_linked_consumer.c with clang for an MSVC target, links it with
# lld-link's default options against the MSVC import library IMPORT_LIBRARY,
# and runs it beside DLL under EMULATOR.
#   -DCLANG= -DLLD_LINK= -DDLLTOOL= -DTRIPLE= -DSOURCE= -DINCLUDE=
#   -DIMPORT_LIBRARY= -DDLL= -DEMULATOR= -DWORK=
cmake_policy(VERSION 3.16)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "FAILED: ${command}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# The Windows functions the consumer calls, with x86's stdcall decorations.
if(TRIPLE MATCHES "^i686")
  set(machine i386)
  set(kernel32 "GetStdHandle@4\nWriteFile@20\nExitProcess@4\n")
  set(kill_decorations -k)
else()
  set(machine i386:x86-64)
  set(kernel32 "GetStdHandle\nWriteFile\nExitProcess\n")
  set(kill_decorations)
endif()
file(WRITE ${WORK}/kernel32.def "LIBRARY kernel32.dll\nEXPORTS\n${kernel32}")
run(${DLLTOOL} -m ${machine} ${kill_decorations} -d kernel32.def -l kernel32.lib)

run(${CLANG} --target=${TRIPLE} -ffreestanding -fno-stack-protector -I${INCLUDE} -c ${SOURCE} -o consumer.obj)
run(${LLD_LINK} consumer.obj ${IMPORT_LIBRARY} kernel32.lib /entry:consumerStart /subsystem:console
    /nodefaultlib /out:consumer.exe)
file(COPY ${DLL} DESTINATION ${WORK})
run(${EMULATOR} consumer.exe)
message("${output}")
if(NOT output MATCHES "msvc-linked consumer done")
  message(FATAL_ERROR "FAILED: the consumer did not finish")
endif()
