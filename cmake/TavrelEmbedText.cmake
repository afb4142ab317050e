# Writes OUTPUT: a C++ source defining, in namespace tavrel::glsl, one std::string_view per file
# of INPUT_DIR, named after the file with "." replaced by "_", holding its text with CR LF line
# breaks. HEADER is included first (it declares them extern). INPUT_NAME names the folder in the
# output's first line: the folder's path from the checkout's root, so that every checkout writes
# the same source (and the compiler cache serves it to all of them).
# cmake -DINPUT_DIR=... -DINPUT_NAME=... -DOUTPUT=... -DHEADER=... -P TavrelEmbedText.cmake
file(GLOB files RELATIVE ${INPUT_DIR} ${INPUT_DIR}/*)
list(SORT files)
set(out "// Made by cmake/TavrelEmbedText.cmake from ${INPUT_NAME}; do not edit.\n")
string(APPEND out "#include \"${HEADER}\"\n\nnamespace tavrel::glsl {\n\n")
foreach(f IN LISTS files)
  file(READ ${INPUT_DIR}/${f} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\r\\n\"\n    \"" text "${text}")
  string(REPLACE "." "_" name "${f}")
  string(APPEND out "extern const std::string_view ${name};\n")
  string(APPEND out "const std::string_view ${name} =\n    \"${text}\";\n\n")
endforeach()
string(APPEND out "}  // namespace tavrel::glsl\n")
# Written only when changed, so that the library is not rebuilt for nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL out)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${out}")
