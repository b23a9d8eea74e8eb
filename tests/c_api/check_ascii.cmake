# Fails unless every byte of FILE is ASCII: a compiler reading the public
# header in another code page (MSVC under a CJK one warns C4819) must see
# the same text.
cmake_policy(VERSION 3.16)
file(READ ${FILE} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1;" bytes "${hex}")
set(line 1)
foreach(byte IN LISTS bytes)
  if(byte STREQUAL "0a")
    math(EXPR line "${line} + 1")
  elseif(byte MATCHES "^[89a-f]")
    message(FATAL_ERROR "${FILE}:${line}: byte 0x${byte} is not ASCII")
  endif()
endforeach()
