# The platform layers stand below everything else: no file under platform/ may include a header of
# the numeric core, the component base, the routines or the components.
file(GLOB_RECURSE sources ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
set(offenders "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^#include \"(core|componentbase|routines|components|charting)/")
  if(lines)
    list(APPEND offenders "${source}: ${lines}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "platform/ includes a layer above it:\n${text}")
endif()
