# Renderer frame times, the fill bound, the same call stream on RasterCanvas, QPainter and Cairo
# (the adapters are built in when their libraries are found), and the scale series.
add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp)
target_link_libraries(bench_render PRIVATE engraving_lib benchmark::benchmark)
# The demonstration's bouquet and tree are measured too when their files are there.
target_compile_definitions(bench_render PRIVATE ENGRAVING_DEMO_DIR="${PROJECT_SOURCE_DIR}/demo")

find_package(Qt6 COMPONENTS Gui QUIET)
if(Qt6_FOUND AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/QtCanvas.cpp)
  target_sources(bench_render PRIVATE ${CMAKE_CURRENT_LIST_DIR}/QtCanvas.cpp)
  target_link_libraries(bench_render PRIVATE Qt6::Gui)
  target_compile_definitions(bench_render PRIVATE ENGRAVING_BENCH_QT)
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(RENDER_CAIRO QUIET IMPORTED_TARGET cairo)
endif()
if(RENDER_CAIRO_FOUND AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/CairoCanvas.cpp)
  target_sources(bench_render PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CairoCanvas.cpp)
  target_link_libraries(bench_render PRIVATE PkgConfig::RENDER_CAIRO)
  target_compile_definitions(bench_render PRIVATE ENGRAVING_BENCH_CAIRO)
endif()
