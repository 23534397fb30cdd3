# The machine file reader on arbitrary bytes, with a save and reload of
# whatever it accepts.
vostrel_add_fuzzer(machine_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_file_fuzz.cpp LIBS vostrel_model)
