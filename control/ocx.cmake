# SarvikVT.OCX: the control, its panel and property page, registration and
# the four exports. Its type library is compiled from SarvikVT.idl by widl and
# its bitmaps are drawn by resources/make_bitmaps.py, both into the build tree,
# and embedded by SarvikVT.rc.
find_program(WIDL NAMES ${TOOLCHAIN_PREFIX}-widl widl REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_widl_kind --win64)  # found by 64-bit clients: registered under "win64"
else()
  set(_widl_kind --win32)
endif()
# The IDL files of Wine's headers serve as the imports; stdole2.tlb, which the
# library imports, comes with Wine.
find_path(WINE_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows /usr/include/wine/windows
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(WINE_STDOLE_DIR stdole2.tlb PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
          /usr/lib/wine/x86_64-windows /usr/lib/i386-linux-gnu/wine/i386-windows NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(_ocx_gen ${CMAKE_CURRENT_BINARY_DIR}/ocx)
add_custom_command(
  OUTPUT ${_ocx_gen}/SarvikVT.tlb
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_ocx_gen}
  COMMAND ${WIDL} -t ${_widl_kind} -I${WINE_IDL_DIR} -L${WINE_STDOLE_DIR} -o ${_ocx_gen}/SarvikVT.tlb
          ${CMAKE_CURRENT_LIST_DIR}/SarvikVT.idl
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/SarvikVT.idl
  COMMENT "widl: SarvikVT.tlb")
add_custom_command(
  OUTPUT ${_ocx_gen}/logo.bmp ${_ocx_gen}/mark.bmp ${_ocx_gen}/toolbox.bmp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/resources/make_bitmaps.py ${_ocx_gen}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/resources/make_bitmaps.py
  COMMENT "make_bitmaps.py: the control's bitmaps")
add_custom_target(sarvikvt_resources DEPENDS ${_ocx_gen}/SarvikVT.tlb ${_ocx_gen}/logo.bmp)

# Everything of the control but its exports.
add_library(control_ocx STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cathelp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control_origins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idn_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sarvik_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sarvik_ids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstall.cpp
)
target_include_directories(control_ocx PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(control_ocx PUBLIC control_launch framework_com shell32 gdi32)

add_library(SarvikVT SHARED
  ${CMAKE_CURRENT_LIST_DIR}/sarvik_module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SarvikVT.def
  ${CMAKE_CURRENT_LIST_DIR}/SarvikVT.rc)
target_include_directories(SarvikVT PRIVATE ${_ocx_gen})
target_link_libraries(SarvikVT PRIVATE control_ocx tess_version)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SarvikVT.rc PROPERTIES OBJECT_DEPENDS
  "${_ocx_gen}/SarvikVT.tlb;${_ocx_gen}/logo.bmp;${_ocx_gen}/mark.bmp;${_ocx_gen}/toolbox.bmp")
add_dependencies(SarvikVT sarvikvt_resources)
# Undecorated exports on x86 too: the .def names them without their stdcall
# suffix.
target_link_options(SarvikVT PRIVATE -Wl,--enable-stdcall-fixup)
set_target_properties(SarvikVT PROPERTIES PREFIX "" OUTPUT_NAME SarvikVT SUFFIX .OCX)

if(TESS_BUILD_TESTS)
  include(${CMAKE_CURRENT_LIST_DIR}/tests/ocx_tests.cmake)
endif()
