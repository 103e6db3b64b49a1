# engrave: one program, one source file per subcommand (each registers itself).
file(GLOB engrave_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engrave/*.cpp)
add_executable(engrave ${engrave_sources})
target_link_libraries(engrave PRIVATE engraving_lib)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/engrave/deps.cmake)
  include(${CMAKE_CURRENT_SOURCE_DIR}/engrave/deps.cmake)
endif()
