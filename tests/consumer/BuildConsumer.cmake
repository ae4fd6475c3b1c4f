# Configures, builds and runs the consumer project (see CMakeLists.txt); any failure fails the test.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "consumer project: ${what} failed (${rc})")
  endif()
endfunction()

set(launcher "")
if(LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER})
endif()
run(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DZUNDRA_ROOT=${ZUNDRA_ROOT}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON ${launcher})
run(build ${CMAKE_COMMAND} --build ${BINARY} -j 3)
run(run ${BINARY}/consumer)
