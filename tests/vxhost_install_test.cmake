# cmake --install into a fresh folder, then the installed vxhost finds its
# plug-ins from where it is, with no path to the build's plug-in folder inside it
# (the debugging information may still name the sources).
# Run with -DBUILD_DIR=... -DWORK_DIR=...
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
# Moved after installing: nothing may point back at the install folder either.
file(RENAME ${WORK_DIR}/prefix ${WORK_DIR}/moved)
set(vxhost ${WORK_DIR}/moved/bin/vxhost)
execute_process(COMMAND ${vxhost} info tx_cube RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\\(${WORK_DIR}/moved/lib/vxfx/tx_cube.so\\)")
  message(FATAL_ERROR "the installed vxhost does not find its plug-ins: ${status} ${out} ${err}")
endif()
file(GLOB installed ${WORK_DIR}/moved/bin/* ${WORK_DIR}/moved/lib/vxfx/*)
foreach(file ${installed})
  file(STRINGS ${file} paths REGEX "${BUILD_DIR}/plugins")
  if(paths)
    message(FATAL_ERROR "${file} names the build's plug-in folder: ${paths}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
