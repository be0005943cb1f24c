# vxhost refuses a damaged plug-in file in one line: `list` skips it with a
# line that names it, and `render` fails with exit status 1, one line on
# standard error, and no output left behind. Run with the Linux vxhost and
# its .so files, and with vxhost.exe under Wine and its DLLs.
# cmake "-DVXHOST=program[;args]" -DPLUGIN=good-plugin-file -DSUFFIX=.so|.dll
#       -DFOLDER=scratch-folder [-DPREFIX=Z:] -P vxhost_damaged_plugin.cmake
cmake_minimum_required(VERSION 3.20)

set(failures "")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})

# Damaged plug-ins: the first 4 KiB of a real one, and a file of text.
execute_process(COMMAND head -c 4096 ${PLUGIN} OUTPUT_FILE ${FOLDER}/fx_truncated${SUFFIX})
file(WRITE ${FOLDER}/fx_text${SUFFIX} "not a plug-in\n")
set(damaged fx_text fx_truncated)

# Exactly one line, which starts "vxhost: " and names `what`.
function(expect_one_line context text what)
  if(NOT text MATCHES "^vxhost: [^\n]*${what}[^\n]*\n$")
    string(APPEND failures "${context}: expected one line naming ${what}, got: ${text}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND ${VXHOST} list --plugin-path ${PREFIX}${FOLDER}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "[^\n]*\n" lines "${err}")
list(LENGTH lines count)
if(NOT count EQUAL 2)
  string(APPEND failures "list: expected a line for each damaged file, got: ${err}\n")
endif()
foreach(name ${damaged})
  if(NOT err MATCHES "vxhost: skipping [^\n]*${name}")
    string(APPEND failures "list: no line skips ${name}: ${err}\n")
  endif()
endforeach()

foreach(name ${damaged})
  execute_process(COMMAND ${VXHOST} render ${name} --plugin-path ${PREFIX}${FOLDER}
    --from builtin:zoneplate --size 16x16 --frames 1 -o ${PREFIX}${FOLDER}/out.y4m
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    string(APPEND failures "render ${name}: exit status ${status}, expected 1\n")
  endif()
  expect_one_line("render ${name}" "${err}" ${name})
endforeach()

file(GLOB left RELATIVE ${FOLDER} ${FOLDER}/* ${FOLDER}/.*)
list(SORT left)
if(NOT left STREQUAL "fx_text${SUFFIX};fx_truncated${SUFFIX}")
  string(APPEND failures "files left beside the damaged plug-ins: ${left}\n")
endif()

file(REMOVE_RECURSE ${FOLDER})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
