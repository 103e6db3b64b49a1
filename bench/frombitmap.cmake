# The bitmap converter on the test pictures and on 1000 × 1000 pictures: time, curve count and
# agreement rendered back with our renderer, beside potrace on the same bitmaps when it is there.
if(TARGET engraving_frombitmap)
  add_executable(bench_frombitmap ${CMAKE_CURRENT_LIST_DIR}/bench_frombitmap.cpp)
  target_link_libraries(bench_frombitmap PRIVATE engraving_frombitmap engraving_lib engraving_canvas
                        benchmark::benchmark)
  target_include_directories(bench_frombitmap PRIVATE ${PROJECT_SOURCE_DIR})
  find_program(ENGRAVING_POTRACE potrace)
  if(ENGRAVING_POTRACE)
    target_compile_definitions(bench_frombitmap PRIVATE ENGRAVING_POTRACE="${ENGRAVING_POTRACE}")
  endif()
endif()
