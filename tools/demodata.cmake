# make-demo-data: every engraving and picture of the demonstration's slides, made by our code.
# The pictures' engravings come from the converter, whose fragment is read after this one.
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/frombitmap/FromBitmap.cpp)
  message(STATUS "make-demo-data needs the bitmap converter in tools/frombitmap; not built")
  return()
endif()
file(GLOB demodata_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/demodata/*.cpp)
list(REMOVE_ITEM demodata_sources ${CMAKE_CURRENT_LIST_DIR}/demodata/main.cpp)
add_library(engraving_demodata STATIC ${demodata_sources})
target_link_libraries(engraving_demodata PUBLIC engraving_lib engraving_canvas engraving_frombitmap)
add_executable(make-demo-data ${CMAKE_CURRENT_LIST_DIR}/demodata/main.cpp)
target_link_libraries(make-demo-data PRIVATE engraving_demodata)
