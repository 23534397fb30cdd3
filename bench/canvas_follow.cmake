# What the window pays after each burst of redraws to follow the machine for
# the accessible drawing and the Transitions panel, on 10 000 states.
vostrel_add_bench(vostrel_canvas_follow_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/canvas_follow_bench.cpp
  LIBS vostrel_app)
