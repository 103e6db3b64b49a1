add_executable(fuzz_loader ${CMAKE_CURRENT_LIST_DIR}/fuzz_loader.cpp)
target_link_libraries(fuzz_loader PRIVATE engraving_lib)
target_link_options(fuzz_loader PRIVATE -fsanitize=fuzzer)
