# vxhost.exe runs ffmpeg as a child process on Windows too: a stand-in that
# copies its input into the named file receives exactly the YUV4MPEG2 stream
# that vxhost.exe writes to a .y4m file (for .nut, a container vxhost sends
# its pictures to unchanged; through a name with blanks, so that the command
# line's quoting counts), and a stand-in that fails gives one line
# with its status and its own message, and leaves no output behind.
# Standard output, for a pipe, carries the very bytes of the .y4m file: no
# line end is translated there.
# cmake "-DVXHOST=wine;vxhost.exe" -DFFMPEG=folder/ffmpeg -DFOLDER=scratch
#       -DPREFIX=Z: -P windows_vxhost_ffmpeg.cmake
cmake_minimum_required(VERSION 3.20)

set(failures "")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY "${FOLDER}/a folder")
set(render render fx_ripple1 --from builtin:zoneplate --size 32x24 --frames 2 --quiet)

execute_process(COMMAND ${VXHOST} ${render} -o ${PREFIX}${FOLDER}/direct.y4m
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "render to .y4m failed: ${err}")
endif()

execute_process(COMMAND ${VXHOST} ${render} -o - OUTPUT_FILE ${FOLDER}/piped.y4m
  RESULT_VARIABLE status ERROR_VARIABLE err)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FOLDER}/direct.y4m ${FOLDER}/piped.y4m
  RESULT_VARIABLE different)
if(NOT status EQUAL 0 OR different)
  string(APPEND failures "-o - wrote other bytes than the .y4m file holds (status ${status}): ${err}\n")
endif()

execute_process(COMMAND ${VXHOST} ${render} --ffmpeg ${PREFIX}${FFMPEG}
  -o "${PREFIX}${FOLDER}/a folder/through ffmpeg.nut" RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  string(APPEND failures "render through the stand-in failed: ${err}\n")
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FOLDER}/direct.y4m
    "${FOLDER}/a folder/through ffmpeg.nut" RESULT_VARIABLE different)
  if(different)
    string(APPEND failures "the stand-in received other bytes than the .y4m file holds\n")
  endif()
endif()

execute_process(COMMAND ${VXHOST} ${render} --ffmpeg ${PREFIX}${FFMPEG}
  -o ${PREFIX}${FOLDER}/fail.mp4 RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "^vxhost: [^\n]*failed \\(status 3\\): fake ffmpeg: cannot encode\n$")
  string(APPEND failures "a failing stand-in: status ${status}, message: ${err}\n")
endif()
file(GLOB left RELATIVE ${FOLDER} ${FOLDER}/*fail* ${FOLDER}/.*fail*)
if(left)
  string(APPEND failures "a failed render left ${left}\n")
endif()

file(REMOVE_RECURSE ${FOLDER})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
