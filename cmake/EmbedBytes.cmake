# cmake -DINPUT=FILE -DOUTPUT=FILE.inc -P EmbedBytes.cmake
# Writes FILE's bytes to OUTPUT as the body of a C++ array initializer ("0x42,0x4d,...", sixteen
# a line), for a source to #include between the braces of a std::uint8_t array: a file built
# into a program with any compiler and object format, no assembler needed.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "EmbedBytes.cmake: give -DINPUT=FILE -DOUTPUT=FILE")
endif()
file(READ ${INPUT} hex HEX)
if(hex STREQUAL "")
  # An empty initializer would make an array of no size, which C++ does not have.
  message(FATAL_ERROR "EmbedBytes.cmake: ${INPUT} is empty or cannot be read")
endif()
string(REPEAT "[0-9a-f]" 32 line_of_hex)
string(REGEX REPLACE "(${line_of_hex})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Written whole under another name first, so an interrupted build leaves no half file behind.
file(WRITE ${OUTPUT}.part "${bytes}\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
