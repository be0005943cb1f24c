# The Windows build's tests: the shell, the loader over the Windows platform
# file, and the plug-ins' image contract, each test program run once under
# Wine; and the DLLs' export and import tables, read with objdump.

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
# first test, because Wine's first start is slow.
set(VX_WINE_ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml=)
add_test(NAME windows_wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit)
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

get_property(plugins GLOBAL PROPERTY VX_PLUGINS)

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
