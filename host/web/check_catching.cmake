# Run before the page's module is linked: every name in catching.json must be
# a function the module's objects define, or the run it ends would end in an
# uncaught exception instead (a name goes stale when its signature changes).
#   cmake -DNM=llvm-nm -DLIST=catching.json -DOBJECTS="a.o;b.o" -P check_catching.cmake
file(READ ${LIST} text)
string(JSON count LENGTH "${text}")
execute_process(COMMAND ${NM} --defined-only --just-symbol-name ${OBJECTS}
  OUTPUT_VARIABLE defined RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read the page's objects")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${text}" ${i})
  string(FIND "\n${defined}" "\n${name}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LIST}: ${name} is no function of the page; catching.json lists the mangled names of the functions that catch")
  endif()
endforeach()
