# Libraries the engrave subcommands link besides engraving_lib.
find_package(nlohmann_json 3 REQUIRED)  # decompile, compile
target_link_libraries(engrave PRIVATE nlohmann_json::nlohmann_json)
# render needs nothing more: engraving_canvas (with libpng) comes through engraving_lib.
