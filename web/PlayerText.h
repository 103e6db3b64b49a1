// PlayerText: the web player as `engrave web` embeds it, built into the program so that the
// installed tool needs no other files.
#pragma once

#include <string_view>

namespace web {

// The page's HTML with its three placeholders: @ENGRAVING@ (the file in base64), /*@PLAYER@*/
// (the player's script) and /*@CONFIG@*/ (a JSON object of the picture's settings).
std::string_view PageTemplate();
// The compiled player: JavaScript with the WebAssembly inside. Empty when the build found no
// emcc.
std::string_view PlayerScript();

}  // namespace web
