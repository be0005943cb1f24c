# The Windows build's tests: the shell, the loader over the Windows platform
# file, the plug-ins' image contract and vxhost.exe, each test program run
# once under Wine; and the DLLs' export and import tables, read with objdump.

# Paths compiled into the test programs, as Windows code running here sees
# them: Wine puts the host's root folder on drive Z:.
set(run_prefix "")
if(CMAKE_HOST_UNIX)
  set(run_prefix "Z:")
endif()

add_library(vxtesthost STATIC testhost.cpp testlog.cpp)
target_include_directories(vxtesthost PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vxtesthost PUBLIC oplib oplibcommon)

foreach(module tagsmodule noaction emptylist nullfirst handmade badmagic truncated)
  vx_add_plugin_from_image(vxtest_${module} ${VX_IMAGE_DIR}/tests/vxtest_${module}.aout
    OUTPUT_DIR ${VX_TEST_MODULE_DIR})
endforeach()

# One Wine prefix for the whole run, inside the build tree; made once, by the
# first test, because Wine's first start is slow. Then its server is started
# anew to stay up for a minute after the last program ends: a server that
# Wine starts itself quits at once, and a test starting just then loses its
# connection ("recvmsg: Connection reset by peer").
set(VX_WINE_ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)
find_program(VX_WINESERVER wineserver REQUIRED)
add_test(NAME windows_wine_prefix COMMAND sh -c
  "\"$2\" cmd /c exit && { \"$1\" -k || true; } && \"$1\" -p60 && \"$2\" cmd /c exit"
  sh ${VX_WINESERVER} ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(windows_wine_prefix PROPERTIES
  ENVIRONMENT "${VX_WINE_ENVIRONMENT}" FIXTURES_SETUP wine)

# vx_add_wine_test(NAME SOURCES a.cpp ... LIBS lib ... DEPENDS target ...)
function(vx_add_wine_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VX_PLUGIN_DIR="${run_prefix}${VX_PLUGIN_DIR}"
    VX_TEST_BINARY_DIR="${run_prefix}${CMAKE_CURRENT_BINARY_DIR}"
    VX_TEST_MODULE_DIR="${run_prefix}${VX_TEST_MODULE_DIR}")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME windows_${name} COMMAND ${name})
  set_tests_properties(windows_${name} PROPERTIES
    ENVIRONMENT "${VX_WINE_ENVIRONMENT}" FIXTURES_REQUIRED wine)
endfunction()

vx_add_wine_test(loader_test SOURCES loader_test.cpp plugintest.cpp LIBS vxloader)
vx_add_wine_test(shell_test SOURCES shell_test.cpp plugintest.cpp LIBS vxtesthost
  DEPENDS vxtest_tagsmodule vxtest_noaction vxtest_emptylist vxtest_nullfirst
          vxtest_handmade vxtest_badmagic vxtest_truncated)
vx_add_wine_test(water_plugins_test SOURCES water_plugins_test.cpp plugintest.cpp
  LIBS vxruntime vxtesthost DEPENDS fx_ripple1 fx_drop1 tx_ripple2 tx_drop2)
vx_add_wine_test(shapes_plugin_test SOURCES shapes_plugin_test.cpp shapes_plugin.cpp
  plugintest.cpp LIBS vxtesthost vxruntime DEPENDS tx_saucer tx_cube)

# --- vxhost.exe, its worker processes started as vxhost.exe too ---
get_property(plugins GLOBAL PROPERTY VX_PLUGINS)
set(vxhost_under_wine "${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:vxhost>")

# The end-to-end checksums are the Linux build's own.
vx_add_wine_test(vxhost_e2e_test SOURCES vxhost_e2e_test.cpp LIBS vxhostlib DEPENDS vxhost ${plugins})
target_compile_definitions(vxhost_e2e_test PRIVATE VXHOST_WORKER_PROGRAM="${run_prefix}$<TARGET_FILE:vxhost>")

# The test plug-in that misbehaves on request, as a DLL in a folder of its own.
add_library(vxhost_fake_effect SHARED vxhost_fakeplugin.cpp)
target_include_directories(vxhost_fake_effect PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(vxhost_fake_effect PRIVATE oplib oplibcommon)
set_target_properties(vxhost_fake_effect PROPERTIES PREFIX "" OUTPUT_NAME fake_effect
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vxhost_fakes)

# vxhost.exe and the Linux vxhost make the same demo reel.
add_test(NAME windows_vxhost_demo_identical COMMAND ${CMAKE_COMMAND}
  -DLINUX_VXHOST=${VX_LINUX_BUILD_DIR}/host/vxhost "-DWINDOWS_VXHOST=${vxhost_under_wine}"
  -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/demo_identical -DPREFIX=${run_prefix}
  -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_demo_identical.cmake)
# Damaged DLLs are refused in one line, and nothing is left behind.
add_test(NAME windows_vxhost_damaged_plugin COMMAND ${CMAKE_COMMAND}
  "-DVXHOST=${vxhost_under_wine}" -DPLUGIN=$<TARGET_FILE:fx_ripple1>
  -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/damaged_plugin -DPREFIX=${run_prefix}
  -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_vxhost_damaged_plugin.cmake)
# A worker that crashes, stalls or breaks the calling convention is named in one line.
add_test(NAME windows_vxhost_worker_failures COMMAND ${CMAKE_COMMAND}
  "-DVXHOST=${vxhost_under_wine}" -DFAKES=${CMAKE_CURRENT_BINARY_DIR}/vxhost_fakes
  -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/worker_failures -DPREFIX=${run_prefix}
  -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_vxhost_worker_failures.cmake)
# ffmpeg and ffprobe as child processes, played by a stand-in in a folder of
# its own; vxhost.exe is given it as ".../ffmpeg" and adds the ".exe".
foreach(program ffmpeg ffprobe)
  add_executable(fake_${program} fake_ffmpeg.cpp)
  set_target_properties(fake_${program} PROPERTIES OUTPUT_NAME ${program}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fake_ffmpeg)
endforeach()
add_test(NAME windows_vxhost_ffmpeg COMMAND ${CMAKE_COMMAND}
  "-DVXHOST=${vxhost_under_wine}" -DFFMPEG=${CMAKE_CURRENT_BINARY_DIR}/fake_ffmpeg/ffmpeg
  -DFOLDER=${CMAKE_CURRENT_BINARY_DIR}/ffmpeg_child -DPREFIX=${run_prefix}
  -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_vxhost_ffmpeg.cmake)
set_tests_properties(windows_vxhost_demo_identical windows_vxhost_damaged_plugin
  windows_vxhost_worker_failures windows_vxhost_ffmpeg PROPERTIES
  ENVIRONMENT "${VX_WINE_ENVIRONMENT}" FIXTURES_REQUIRED wine)

# Every DLL exports exactly the two entry points and imports only from the
# host libraries and the system.
set(plugin_files)
foreach(plugin ${plugins})
  list(APPEND plugin_files $<TARGET_FILE:${plugin}>)
endforeach()
add_test(NAME windows_dll_tables COMMAND ${CMAKE_COMMAND}
  -DOBJDUMP=${CMAKE_OBJDUMP} "-DPLUGINS=${plugin_files}"
  -DOPLIB=$<TARGET_FILE:oplib> -DOPLIBCOMMON=$<TARGET_FILE:oplibcommon>
  -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_dll_tables.cmake)
