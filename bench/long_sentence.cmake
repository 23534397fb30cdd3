# Peak memory of the program animating a sentence of a million symbols,
# against the same program idle.
vostrel_add_bench(vostrel_long_sentence_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/long_sentence_bench.cpp
  LIBS vostrel_app)
target_compile_definitions(vostrel_long_sentence_bench PRIVATE VOSTREL_RUNTIME_DIR="${VOSTREL_RUNTIME_DIR}")
add_dependencies(vostrel_long_sentence_bench vostrel_data)
