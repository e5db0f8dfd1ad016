# Tests of the updater: the program itself run as a real process under Wine
# beside the companion doubles.
tess_add_test(NAME updater_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_test.cpp
              LIBS companion_probe test_harness suite gtest_main
              DEPENDS Tsrenew Tswarden Tsshortcut TsSentry TsfetchV TIMEOUT 600)
