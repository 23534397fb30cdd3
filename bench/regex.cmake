# Expression -> minimal machine: "vostrel-cli regex" as a whole process
# against the automaton library (libautomaton-java) in-process, same run.
vostrel_add_bench(regex_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/regex_bench.cpp LIBS vostrel_model)
target_compile_definitions(regex_bench PRIVATE VOSTREL_CLI="$<TARGET_FILE:vostrel-cli>"
  REGEX_COMPARE_JAVA="${CMAKE_CURRENT_LIST_DIR}/automaton_compare/RegexCompare.java")
add_dependencies(regex_bench vostrel-cli)
