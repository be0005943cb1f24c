# vxhost.exe refuses a damaged DLL in one line, as vxhost does a damaged
# .so: `list` shows it as unusable with the reason and goes on, `render`
# fails with exit status 1 and one line on standard error, and nothing is
# left beside the plug-ins or in place of the output.
# cmake "-DVXHOST=wine;vxhost.exe" -DPLUGIN=good.dll -DFOLDER=scratch
#       [-DPREFIX=Z:] -P windows_vxhost_damaged_plugin.cmake
cmake_minimum_required(VERSION 3.20)

set(failures "")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})

# A DLL cut short after its first 4 KiB, and a file of text.
execute_process(COMMAND head -c 4096 ${PLUGIN} OUTPUT_FILE ${FOLDER}/fx_truncated.dll)
file(WRITE ${FOLDER}/fx_text.dll "not a plug-in\n")
set(damaged fx_text fx_truncated)

execute_process(COMMAND ${VXHOST} list --plugin-path ${PREFIX}${FOLDER}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  string(APPEND failures "list: exit status ${status}, standard error: ${err}\n")
endif()
foreach(name ${damaged})
  if(NOT out MATCHES "(^|\n)${name}  unusable  [^\n]*${name}\\.dll[^\n]*\n")
    string(APPEND failures "list: no line shows ${name} unusable: ${out}\n")
  endif()
endforeach()

foreach(name ${damaged})
  execute_process(COMMAND ${VXHOST} render ${name} --plugin-path ${PREFIX}${FOLDER}
    --from builtin:zoneplate --size 16x16 --frames 1 -o ${PREFIX}${FOLDER}/out.y4m
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1)
    string(APPEND failures "render ${name}: exit status ${status}, expected 1\n")
  endif()
  if(NOT err MATCHES "^vxhost: [^\n]*${name}\\.dll[^\n]*\n$")
    string(APPEND failures "render ${name}: expected one line naming ${name}.dll, got: ${err}\n")
  endif()
endforeach()

file(GLOB left RELATIVE ${FOLDER} ${FOLDER}/* ${FOLDER}/.*)
list(SORT left)
if(NOT left STREQUAL "fx_text.dll;fx_truncated.dll")
  string(APPEND failures "files left beside the damaged plug-ins: ${left}\n")
endif()

file(REMOVE_RECURSE ${FOLDER})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
