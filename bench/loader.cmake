add_executable(bench_loader ${CMAKE_CURRENT_LIST_DIR}/bench_loader.cpp)
target_link_libraries(bench_loader PRIVATE engraving_lib benchmark::benchmark)
target_include_directories(bench_loader PRIVATE ${PROJECT_SOURCE_DIR})
