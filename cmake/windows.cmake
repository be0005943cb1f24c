# The Windows build: i686 DLLs and programs, the C and C++ runtimes linked
# statically so that nothing beyond the system's own DLLs and the two host
# libraries is needed.
set(VX_IMAGE_DIR "" CACHE PATH "Module images of a Linux build (its images/ folder); empty: a Linux sub-build makes them")

# Programs and host libraries in one folder, where Windows finds a program's
# DLLs, and the plug-ins in plugins/ beside them, where vxhost.exe looks.
set(VX_PLUGIN_DIR ${CMAKE_BINARY_DIR}/bin/plugins)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
add_link_options(-static -static-libgcc -static-libstdc++)

if(VX_IMAGE_DIR)
  get_filename_component(VX_IMAGE_DIR ${VX_IMAGE_DIR} ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
  get_filename_component(VX_LINUX_BUILD_DIR ${VX_IMAGE_DIR} DIRECTORY)
  add_custom_target(vx_linux_images)
else()
  # The images are the Linux build's own: the same compiler, the same bytes.
  include(ExternalProject)
  # Its vxhost and plug-ins are the reference the tests compare with.
  set(VX_LINUX_BUILD_DIR ${CMAKE_BINARY_DIR}/linux)
  set(VX_IMAGE_DIR ${VX_LINUX_BUILD_DIR}/images)
  ExternalProject_Add(vx_linux_images
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${VX_LINUX_BUILD_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vx_images vx_plugins vxhost
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
endif()

# The package: vxfx-windows.zip in the build folder (cmake/windows_package.cmake).
function(vx_windows_package)
  get_property(plugins GLOBAL PROPERTY VX_PLUGINS)
  set(plugin_files)
  foreach(plugin ${plugins})
    list(APPEND plugin_files $<TARGET_FILE:${plugin}>)
  endforeach()
  add_custom_target(windows_package
    COMMAND ${CMAKE_COMMAND} -DSTRIP=${CMAKE_STRIP} -DVXHOST=$<TARGET_FILE:vxhost>
      "-DHOST_LIBRARIES=$<TARGET_FILE:oplib>;$<TARGET_FILE:oplibcommon>"
      "-DPLUGINS=${plugin_files}" -DTEXT=${PROJECT_SOURCE_DIR}/docs/windows-install.txt
      -DSTAGE=${CMAKE_BINARY_DIR}/package -DZIP=${CMAKE_BINARY_DIR}/vxfx-windows.zip
      -P ${PROJECT_SOURCE_DIR}/cmake/windows_package.cmake
    DEPENDS vxhost oplib oplibcommon ${plugins}
    VERBATIM)
endfunction()
