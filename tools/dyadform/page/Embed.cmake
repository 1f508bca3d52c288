# Turns the bundled page script into a C++ source: cmake -DSCRIPT=... -DOUTPUT=... -P Embed.cmake
file(READ ${SCRIPT} script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "the bundled page script holds \"</script\", which would end it early in the page")
endif()
string(FIND "${script}" ")page\"" delimiter)
if(NOT delimiter EQUAL -1)
  message(FATAL_ERROR "the bundled page script holds the raw string's closing delimiter")
endif()
file(WRITE ${OUTPUT} "// Made by the build from tools/dyadform/page; not to be edited.\n"
  "#include \"output/PageScript.h\"\n\nnamespace dyadform {\n\n"
  "const std::string_view PAGE_SCRIPT = R\"page(${script})page\";\n\n}  // namespace dyadform\n")
