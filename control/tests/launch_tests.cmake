# Tests of the prerequisite check and the install-and-launch sequence.
set(_launch_tests ${CMAKE_CURRENT_LIST_DIR})

# The Korean warning's bytes read back through the system's code page 949.
tess_add_test(NAME control_browser_warning_text_tests SOURCES ${_launch_tests}/browser_warning_text_test.cpp
              LIBS control_rules gtest_main)

tess_add_test(NAME control_browser_check_tests SOURCES ${_launch_tests}/browser_check_test.cpp
              LIBS control_launch companion_probe test_harness gtest_main)

# The same check on a Korean system: Wine takes the system language from the
# Unix locale, made here from the system's locale sources into the build tree.
tess_add_test(NAME control_browser_check_korean_tests SOURCES ${_launch_tests}/browser_check_test.cpp
              LIBS control_launch companion_probe test_harness gtest_main
              ENV LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 LOCPATH=${CMAKE_BINARY_DIR}/locales)
target_compile_definitions(control_browser_check_korean_tests PRIVATE TESS_EXPECT_KOREAN=1)
add_test(NAME korean_locale_setup
         COMMAND sh -c "mkdir -p '${CMAKE_BINARY_DIR}/locales' && { localedef -i ko_KR -f UTF-8 '${CMAKE_BINARY_DIR}/locales/ko_KR.UTF-8' || test -f '${CMAKE_BINARY_DIR}/locales/ko_KR.UTF-8/LC_CTYPE'; }")
set_tests_properties(korean_locale_setup PROPERTIES FIXTURES_SETUP korean_locale)
set_tests_properties(control_browser_check_korean_tests PROPERTIES FIXTURES_REQUIRED "wine_prefix;korean_locale")

tess_add_test(NAME control_sequence_tests SOURCES ${_launch_tests}/install_sequence_test.cpp
              LIBS control_launch install_fixture gtest_main
              DEPENDS Tsrenew Tswarden Tsshortcut TsSentry TsfetchV TIMEOUT 600)

