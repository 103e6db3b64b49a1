# Canvas throughput: RasterCanvas primitives, and one repaint stream on RasterCanvas beside
# adapters over QPainter and Cairo, each built only when its library is found.
add_executable(bench_canvas ${CMAKE_CURRENT_LIST_DIR}/bench_canvas.cpp)
target_link_libraries(bench_canvas PRIVATE engraving_canvas benchmark::benchmark)

find_package(Qt6 COMPONENTS Widgets QUIET)
if(Qt6_FOUND)
  target_sources(bench_canvas PRIVATE ${CMAKE_CURRENT_LIST_DIR}/QtCanvas.h
                                      ${CMAKE_CURRENT_LIST_DIR}/QtCanvas.cpp)
  target_link_libraries(bench_canvas PRIVATE Qt6::Gui)
  target_compile_definitions(bench_canvas PRIVATE ENGRAVING_BENCH_QT)
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CAIRO QUIET IMPORTED_TARGET cairo)
endif()
if(CAIRO_FOUND)
  target_sources(bench_canvas PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CairoCanvas.h
                                      ${CMAKE_CURRENT_LIST_DIR}/CairoCanvas.cpp)
  target_link_libraries(bench_canvas PRIVATE PkgConfig::CAIRO)
  target_compile_definitions(bench_canvas PRIVATE ENGRAVING_BENCH_CAIRO)
endif()
