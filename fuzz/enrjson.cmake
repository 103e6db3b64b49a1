# The JSON reader of `engrave compile`.
find_package(nlohmann_json 3 REQUIRED)
add_executable(fuzz_enrjson ${CMAKE_CURRENT_LIST_DIR}/fuzz_enrjson.cpp
                            ${PROJECT_SOURCE_DIR}/tools/engrave/EnrJson.cpp)
target_link_libraries(fuzz_enrjson PRIVATE engraving_lib nlohmann_json::nlohmann_json)
target_link_options(fuzz_enrjson PRIVATE -fsanitize=fuzzer)
