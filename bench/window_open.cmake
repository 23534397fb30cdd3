# Opening a large machine in the window against "vostrel-cli info" on it, as
# whole processes: window_open_probe is the program's window opening the file.
add_executable(window_open_probe ${CMAKE_CURRENT_LIST_DIR}/window_open_probe.cpp)
target_link_libraries(window_open_probe PRIVATE vostrel_app)
set_target_properties(window_open_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

vostrel_add_bench(window_open_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_open_bench.cpp LIBS vostrel_model)
target_compile_definitions(window_open_bench PRIVATE
  VOSTREL_CLI="$<TARGET_FILE:vostrel-cli>"
  WINDOW_OPEN_PROBE="$<TARGET_FILE:window_open_probe>"
  VOSTREL_PROGRAM_DIR="$<TARGET_FILE_DIR:vostrel>")
add_dependencies(window_open_bench vostrel-cli window_open_probe vostrel)
