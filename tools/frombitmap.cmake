# The bitmap-to-engraving converter's engine, a library of its own so that tests and benchmarks
# link it; the engrave program's from-bitmap subcommand uses it.
if(NOT TARGET engraving_canvas)  # reads the pictures and renders them back
  return()
endif()
find_package(Boost 1.74 REQUIRED)  # Boost.Polygon's Voronoi builder, header only
add_library(engraving_frombitmap STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frombitmap/Outline.h ${CMAKE_CURRENT_LIST_DIR}/frombitmap/Outline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frombitmap/Polygon.h ${CMAKE_CURRENT_LIST_DIR}/frombitmap/Polygon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frombitmap/Skeleton.h ${CMAKE_CURRENT_LIST_DIR}/frombitmap/Skeleton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frombitmap/FatFit.h ${CMAKE_CURRENT_LIST_DIR}/frombitmap/FatFit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frombitmap/FromBitmap.h ${CMAKE_CURRENT_LIST_DIR}/frombitmap/FromBitmap.cpp)
target_include_directories(engraving_frombitmap PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(engraving_frombitmap PUBLIC engraving_lib engraving_canvas PRIVATE Boost::boost)
if(TARGET engrave)
  target_link_libraries(engrave PRIVATE engraving_frombitmap)
endif()
