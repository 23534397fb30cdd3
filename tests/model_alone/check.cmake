# Configures, builds and tests the project beside this file in BINARY:
#   cmake -DBINARY=dir -DVERSION=x.y.z [-DGENERATOR=Ninja] [-DCOMPILER=c++]
#         [-DLAUNCHER=ccache] -P check.cmake
# Fails when any step does.
foreach(step configure build test)
  if(step STREQUAL configure)
    set(command ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${BINARY} -DVOSTREL_VERSION=${VERSION}
                -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if(GENERATOR)
      list(APPEND command -G ${GENERATOR})
    endif()
    if(COMPILER)
      list(APPEND command -DCMAKE_CXX_COMPILER=${COMPILER})
    endif()
    if(LAUNCHER)
      list(APPEND command -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
    endif()
  elseif(step STREQUAL build)
    set(command ${CMAKE_COMMAND} --build ${BINARY})
  else()
    set(command ${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} --output-on-failure)
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "model/ alone: the ${step} step failed")
  endif()
endforeach()
