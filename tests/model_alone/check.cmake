# Checks that base/ and model/ and their tests are still built as if nothing
# else existed: each of their files compiled with the include root that holds
# only those folders, no include folder of the source root or of Qt, and
# their test programs needing no Qt library at run time.
#   cmake -DCOMMANDS=compile_commands.json -DSOURCE=dir -DBINARY=dir
#         -DALONE=dir -DPROGRAMS="a;b" -P check.cmake
# (Files compiled several to a unit are checked as their unit in BINARY.)
file(READ ${COMMANDS} commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(checked 0)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(NOT file MATCHES "^${SOURCE}/(base|model|tests/base|tests/model)/[^/]+$"
     AND NOT file MATCHES "^${BINARY}/(base|model|tests/base|tests/model)/CMakeFiles/[^/]+/Unity/[^/]+$")
    continue()
  endif()
  string(JSON command GET "${commands}" ${i} command)
  if(NOT command MATCHES "-I${ALONE}( |$)")
    message(FATAL_ERROR "${file} is not compiled with the include root of base/ and model/ alone")
  endif()
  if(command MATCHES "-I${SOURCE}( |$)" OR command MATCHES "-isystem [^ ]*[Qq]t6")
    message(FATAL_ERROR "${file} sees folders beyond base/ and model/: ${command}")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked LESS 4)
  message(FATAL_ERROR "only ${checked} files of base/ and model/ found in ${COMMANDS}")
endif()

file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PROGRAMS} RESOLVED_DEPENDENCIES_VAR needed
     PRE_EXCLUDE_REGEXES "^ld-linux" "^linux-vdso")
foreach(library ${needed})
  if(library MATCHES "Qt6")
    message(FATAL_ERROR "a test program of base/ or model/ needs ${library}")
  endif()
endforeach()
message(STATUS "${checked} files of base/ and model/ compiled alone; their tests need no Qt")
