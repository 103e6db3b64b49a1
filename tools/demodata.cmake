# make-demo-data: every engraving and picture of the demonstration's slides, made by our code.
file(GLOB demodata_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demodata/*.cpp)
list(REMOVE_ITEM demodata_sources ${CMAKE_CURRENT_SOURCE_DIR}/demodata/main.cpp)
add_library(engraving_demodata STATIC ${demodata_sources})
target_link_libraries(engraving_demodata PUBLIC engraving_lib engraving_canvas)
add_executable(make-demo-data ${CMAKE_CURRENT_SOURCE_DIR}/demodata/main.cpp)
target_link_libraries(make-demo-data PRIVATE engraving_demodata)
