# Lays out the Windows package and zips it:
#   vxfx-windows/vxhost.exe, oplib.dll, oplibcommon.dll, INSTALL.txt
#   vxfx-windows/plugins/<name>.dll
# with the debugging information stripped from the copies.
# cmake -DSTRIP=... -DVXHOST=... "-DHOST_LIBRARIES=a;b" "-DPLUGINS=a;b..." -DTEXT=...
#       -DSTAGE=folder -DZIP=file -P windows_package.cmake
cmake_minimum_required(VERSION 3.20)

set(root ${STAGE}/vxfx-windows)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${root}/plugins)
file(COPY ${VXHOST} ${HOST_LIBRARIES} DESTINATION ${root})
file(COPY ${PLUGINS} DESTINATION ${root}/plugins)
file(COPY_FILE ${TEXT} ${root}/INSTALL.txt)
file(GLOB binaries ${root}/*.exe ${root}/*.dll ${root}/plugins/*.dll)
foreach(binary ${binaries})
  execute_process(COMMAND ${STRIP} --strip-debug ${binary} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${binary}")
  endif()
endforeach()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip vxfx-windows
  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${ZIP}")
endif()
message(STATUS "Windows package: ${ZIP}")
