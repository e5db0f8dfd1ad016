# Tests of the updater: its decision rules, and the program itself run as a
# real process under Wine beside the companion doubles.
tess_add_test(NAME launch_rules_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch_rules_test.cpp
              LIBS suite_launch gtest_main)
tess_add_test(NAME updater_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_test.cpp
              LIBS companion_probe test_harness suite_launch gtest_main
              DEPENDS Tsrenew Tswarden Tsshortcut TsSentry TsfetchV TIMEOUT 600)
