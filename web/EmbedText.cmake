# Writes OUT, a C++ source defining web::PageTemplate() and web::PlayerScript() from the files
# TEMPLATE and SCRIPT (SCRIPT empty or missing: a build without a player). Run with cmake -P.
function(bytes_of path variable)
  if(path STREQUAL "" OR NOT EXISTS "${path}")
    set(${variable} "" PARENT_SCOPE)
    return()
  endif()
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," hex "${hex}")
  set(${variable} "${hex}" PARENT_SCOPE)
endfunction()

bytes_of("${TEMPLATE}" template_bytes)
bytes_of("${SCRIPT}" script_bytes)
file(WRITE "${OUT}.tmp" "// Made by web/EmbedText.cmake; do not edit.
#include \"web/PlayerText.h\"

namespace web {
namespace {
const char Template[] = {${template_bytes} 0};
const char Script[] = {${script_bytes} 0};
}  // namespace
std::string_view PageTemplate() { return {Template, sizeof Template - 1}; }
std::string_view PlayerScript() { return {Script, sizeof Script - 1}; }
}  // namespace web
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
