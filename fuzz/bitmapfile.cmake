# The PNG and BMP readers of canvas/BitmapFile. Seeds: fuzz/corpus/bitmapfile, written by
# make_bitmapfile_seeds (run it with that folder to remake them).
add_executable(fuzz_bitmapfile ${CMAKE_CURRENT_LIST_DIR}/fuzz_bitmapfile.cpp)
target_link_libraries(fuzz_bitmapfile PRIVATE engraving_canvas)
target_link_options(fuzz_bitmapfile PRIVATE -fsanitize=fuzzer)

find_package(PNG REQUIRED)
add_executable(make_bitmapfile_seeds ${CMAKE_CURRENT_LIST_DIR}/make_bitmapfile_seeds.cpp)
target_link_libraries(make_bitmapfile_seeds PRIVATE engraving_canvas PNG::PNG)
