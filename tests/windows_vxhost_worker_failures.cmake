# A plug-in that takes its worker down, stalls it or breaks the calling
# convention fails vxhost.exe's render with exit status 1 and one line that
# names it, the field and, for an exception, the exception; no debugger
# starts, and no output is left behind. Two workers render, so the field
# named is the first to fail whichever worker noticed first.
# cmake "-DVXHOST=wine;vxhost.exe" -DFAKES=folder-of-fake_effect.dll
#       -DFOLDER=scratch [-DPREFIX=Z:] -P windows_vxhost_worker_failures.cmake
cmake_minimum_required(VERSION 3.20)

# The test plug-in's param1 (and more options), and the line that
# vxhost.exe gives.
set(cases
  "8|fake_effect crashed at field 0 (EXCEPTION_ACCESS_VIOLATION)"
  "9|fake_effect crashed at field 0 (EXCEPTION_BREAKPOINT)"
  "14|fake_effect crashed at field 0 (EXCEPTION_STACK_OVERFLOW)"
  "15|fake_effect crashed at field 0 (EXCEPTION_ILLEGAL_INSTRUCTION)"
  "13|fake_effect crashed at field 3 (EXCEPTION_ACCESS_VIOLATION)"
  "12|fake_effect's worker ended at field 0 (exit status 3)"
  "11|fake_effect failed at field 0 of 6: it returned with ebx, esi, edi, ebp changed (a fault in the plug-in)"
  "10 --field-timeout 2|fake_effect stalled at field 0 (no answer within 2 s\; --field-timeout sets the limit)")

set(failures "")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
foreach(case ${cases})
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} arguments)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 expected)
  separate_arguments(arguments)
  list(POP_FRONT arguments behaviour)
  execute_process(COMMAND ${VXHOST} render fake_effect --jobs 2 ${arguments}
    --plugin-path ${PREFIX}${FAKES} --from builtin:zoneplate --size 16x8 --frames 3 --layout interlaced
    --set param1=${behaviour} -o ${PREFIX}${FOLDER}/out.y4m
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err STREQUAL "vxhost: ${expected}\n")
    string(APPEND failures "param1=${behaviour}: exit status ${status}, expected 1 and 'vxhost: ${expected}', got: ${err}\n")
  endif()
  file(GLOB left ${FOLDER}/* ${FOLDER}/.*)
  if(left)
    string(APPEND failures "param1=${behaviour} left ${left}\n")
    file(REMOVE ${left})
  endif()
endforeach()

# The same plug-in, behaving, renders.
execute_process(COMMAND ${VXHOST} render fake_effect --jobs 2 --plugin-path ${PREFIX}${FAKES}
  --from builtin:zoneplate --size 16x8 --frames 3 --quiet -o ${PREFIX}${FOLDER}/out.y4m
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${FOLDER}/out.y4m)
  string(APPEND failures "the behaving plug-in: exit status ${status}: ${err}\n")
endif()

file(REMOVE_RECURSE ${FOLDER})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
