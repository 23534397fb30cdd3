# A full redraw of a large machine against plain QPainter lines and circles.
vostrel_add_bench(vostrel_drawing_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drawing_bench.cpp
  LIBS vostrel_render)
target_compile_definitions(vostrel_drawing_bench PRIVATE VOSTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
