# Redrawing a machine of 10 000 states fitted and at 100 %, each against its baseline.
vostrel_add_bench(vostrel_big_view_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/big_view_bench.cpp
  LIBS vostrel_render)
target_compile_definitions(vostrel_big_view_bench PRIVATE VOSTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
