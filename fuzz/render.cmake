# The renderer over whatever the loader builds from arbitrary bytes. Seeds: fuzz/corpus/render,
# small engravings written by `engrave compile` (folds, vanishing envelopes, NaN, infinities,
# huge and negative radii, a film) and two small files of the demonstration.
add_executable(fuzz_render ${CMAKE_CURRENT_LIST_DIR}/fuzz_render.cpp)
target_link_libraries(fuzz_render PRIVATE engraving_lib)
target_link_options(fuzz_render PRIVATE -fsanitize=fuzzer)
