# The control's settings stores: the exchange of the property set (rules.cmake)
# with property bags and streams, the Info record, the parameter file, the
# loose values and page tracking. The control and its
# install-and-launch sequence link this library.
add_library(control_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/control_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loose_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_tracking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_bag_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_text.cpp
)
target_include_directories(control_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(control_settings PUBLIC control_rules suite framework ole32 oleaut32 uuid advapi32 kernel32)

if(TESS_BUILD_TESTS)
  set(_control_settings_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
  tess_add_test(NAME control_settings_record_tests
    SOURCES ${_control_settings_tests}/settings_record_test.cpp
            ${_control_settings_tests}/host_param_bag.cpp
    LIBS control_settings test_harness gtest_main)
  tess_add_test(NAME control_property_exchange_tests
    SOURCES ${_control_settings_tests}/property_exchange_test.cpp
            ${_control_settings_tests}/host_param_bag.cpp
    LIBS control_settings test_harness gtest_main)
  tess_add_test(NAME control_page_tracking_tests
    SOURCES ${_control_settings_tests}/page_tracking_test.cpp
            ${_control_settings_tests}/host_browser.cpp
    LIBS control_settings test_harness gtest_main)
  # The stores on a Korean system (code page 949). Wine takes the code page from
  # the Unix locale, which the korean_locale fixture makes in the build tree.
  tess_add_test(NAME control_settings_korean_tests
    SOURCES ${_control_settings_tests}/stored_text_korean_test.cpp
            ${_control_settings_tests}/host_param_bag.cpp
    LIBS control_settings test_harness gtest_main
    ENV LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 LOCPATH=${CMAKE_BINARY_DIR}/locales)
  set_tests_properties(control_settings_korean_tests PROPERTIES
    FIXTURES_REQUIRED "wine_prefix;korean_locale")
endif()
