# Tests of the updater: the program itself run as a real process under Wine
# beside the companion doubles.
tess_add_test(NAME updater_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_test.cpp
              LIBS install_fixture gtest_main
              DEPENDS Tsrenew Tswarden Tsshortcut TsSentry TsfetchV TIMEOUT 600)
# The updater's own header, for the line it writes when the record changed.
target_include_directories(updater_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
