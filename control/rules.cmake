# The control's logic that needs no Windows API. Its headers include no
# Windows header; the native preset builds it and runs its tests under the
# sanitizers.
add_library(control_rules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/browser_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_origin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uninstall_rule.cpp
)
target_include_directories(control_rules PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The page check parses addresses with the suite's URL parser (url_trust.h).
target_link_libraries(control_rules PUBLIC suite_formats)

if(TESS_BUILD_TESTS)
  set(_control_rules_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
  tess_add_test(NAME control_rules_tests
    SOURCES ${_control_rules_tests}/browser_version_test.cpp
            ${_control_rules_tests}/launch_path_test.cpp
            ${_control_rules_tests}/page_origin_test.cpp
            ${_control_rules_tests}/property_table_test.cpp
            ${_control_rules_tests}/settings_text_test.cpp
    LIBS control_rules gtest_main)
  # The type library's source, compiled into the property table test as text
  # (the Windows build runs it under Wine, where the source tree's path is not
  # a path); configuring again whenever it changes.
  file(READ ${CMAKE_CURRENT_LIST_DIR}/SarvikVT.idl TESS_CONTROL_IDL_TEXT)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/control_idl_text.h
    CONTENT "// Made by control/rules.cmake from control/SarvikVT.idl.\n#pragma once\nconstexpr char kControlIdlText[] = R\"idl(@TESS_CONTROL_IDL_TEXT@)idl\";\n"
    @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/SarvikVT.idl)
  target_include_directories(control_rules_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endif()
