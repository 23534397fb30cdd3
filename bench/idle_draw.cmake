# One redraw of the idle program (background, grid, pulsing overlay).
vostrel_add_bench(vostrel_idle_draw_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/idle_draw_bench.cpp
  LIBS vostrel_app)
target_compile_definitions(vostrel_idle_draw_bench PRIVATE VOSTREL_RUNTIME_DIR="${VOSTREL_RUNTIME_DIR}")
add_dependencies(vostrel_idle_draw_bench vostrel_data)
