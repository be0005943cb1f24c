# vxhost.exe under Wine and the Linux vxhost make the same demo reel, byte
# for byte: the same images, the same host code, the same math. A short
# reel of small pictures (one second of 5 frames a plug-in), without ffmpeg
# on either side, so that demo.y4m is all each writes.
# cmake -DLINUX_VXHOST=... "-DWINDOWS_VXHOST=wine;vxhost.exe" -DFOLDER=scratch
#       -DPREFIX=Z: -P windows_demo_identical.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
set(common demo --size 96x64 --rate 5 --ffmpeg /nonexistent/ffmpeg --quiet -o)
execute_process(COMMAND ${LINUX_VXHOST} ${common} ${FOLDER}/linux RESULT_VARIABLE linux ERROR_VARIABLE err)
if(NOT linux EQUAL 0)
  message(FATAL_ERROR "the Linux vxhost demo failed: ${err}")
endif()
execute_process(COMMAND ${WINDOWS_VXHOST} ${common} ${PREFIX}${FOLDER}/windows RESULT_VARIABLE windows
  ERROR_VARIABLE err)
if(NOT windows EQUAL 0)
  message(FATAL_ERROR "vxhost.exe demo failed: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FOLDER}/linux/demo.y4m
  ${FOLDER}/windows/demo.y4m RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "demo.y4m differs between Linux and Windows (kept in ${FOLDER})")
endif()
file(GLOB written RELATIVE ${FOLDER}/windows ${FOLDER}/windows/*)
if(NOT written STREQUAL "demo.y4m")
  message(FATAL_ERROR "vxhost.exe demo wrote ${written}, expected demo.y4m alone")
endif()
file(REMOVE_RECURSE ${FOLDER})
